// Installing and removing hosts: every check comes before the first change, so a refusal changes nothing.
#include "app/companion/host/companion_host_collection.hpp"

#include <utility>

namespace wayfern {

CompanionHostCollection::Outcome<void> CompanionHostCollection::installHost(std::shared_ptr<CompanionHost> host,
                                                                            const CompanionActivationClaim& claim) {
  using Error = CompanionHostCollectionError;
  const CompanionActivationID& activationID = host->claimIdentity().activationID;
  if (activationID != claim.activationID) return std::unexpected(Error::claimMismatch(claim.activationID, activationID));
  if (const auto installed = hosts_.find(activationID); installed != hosts_.end()) {
    return std::unexpected(Error::hostAlreadyInstalled(activationID, installed->second->lifecycle()));
  }
  const CompanionConversationHostID& hostID = host->conversation()->hostID();
  if (const auto indexed = activationByConversationHost_.find(hostID); indexed != activationByConversationHost_.end()) {
    return std::unexpected(Error::conversationHostOccupied(hostID, indexed->second));
  }
  hosts_.emplace(activationID, std::move(host));
  activationByConversationHost_.emplace(hostID, activationID);
  ActivationIDs installed = activationIDs_;
  installed.insert(activationID);
  setActivationIDs(std::move(installed));
  return {};
}

CompanionHostCollection::Outcome<std::shared_ptr<CompanionHost>> CompanionHostCollection::host(
    const CompanionActivationID& activationID) const {
  const auto found = hosts_.find(activationID);
  if (found == hosts_.end()) return std::unexpected(CompanionHostCollectionError::hostMissing(activationID));
  return found->second;
}

CompanionHostCollection::Outcome<std::shared_ptr<CompanionHost>> CompanionHostCollection::removeHost(
    const CompanionActivationID& activationID) {
  using Error = CompanionHostCollectionError;
  const auto found = hosts_.find(activationID);
  if (found == hosts_.end()) return std::unexpected(Error::hostMissing(activationID));
  if (const CompanionHostLifecycle lifecycle = found->second->lifecycle(); !isTerminal(lifecycle)) {
    return std::unexpected(Error::removalBeforeTerminal(activationID, lifecycle));
  }
  const CompanionConversationHostID hostID = found->second->conversation()->hostID();
  const auto indexed = activationByConversationHost_.find(hostID);
  if (indexed == activationByConversationHost_.end() || indexed->second != activationID) {
    std::optional<CompanionActivationID> actual;
    if (indexed != activationByConversationHost_.end()) actual = indexed->second;
    return std::unexpected(Error::conversationHostIndexCorrupted(hostID, activationID, actual));
  }
  std::shared_ptr<CompanionHost> removed = std::move(found->second);
  hosts_.erase(found);
  activationByConversationHost_.erase(indexed);
  ActivationIDs remaining = activationIDs_;
  remaining.erase(activationID);
  setActivationIDs(std::move(remaining));
  return removed;
}

void CompanionHostCollection::setActivationIDs(ActivationIDs activationIDs) {
  observers_.assign(activationIDs_, std::move(activationIDs));
}

}  // namespace wayfern
