#pragma once
// Every companion host of the application, by activation, and which activation each conversation host
// serves, so that one conversation host never serves two activations. Made empty by the companion
// composition and shared by the activation controller and the open and toggle entry points. Main thread
// only; nothing here waits, so an installation or a removal is one step to every other main-thread task.
#include <cstdint>
#include <expected>
#include <functional>
#include <unordered_map>
#include <memory>
#include <unordered_set>

#include "app/shared_values/companion_activation_id.hpp"
#include "app/companion/host/companion_host.hpp"
#include "app/companion/host/companion_host_collection_error.hpp"
#include "app/companion/hosts/companion_conversation_host_id.hpp"
#include "app/companion/registry/companion_activation_claim.hpp"
#include "foundation/concurrency/observer_list.hpp"

namespace wayfern {

class CompanionHostCollection {
 public:
  using ActivationIDs = std::unordered_set<CompanionActivationID>;
  template <class T>
  using Outcome = std::expected<T, CompanionHostCollectionError>;

  CompanionHostCollection() = default;
  CompanionHostCollection(const CompanionHostCollection&) = delete;
  CompanionHostCollection& operator=(const CompanionHostCollection&) = delete;

  // The host composed for `claim`; its activation and its conversation host must be free.
  Outcome<void> installHost(std::shared_ptr<CompanionHost> host, const CompanionActivationClaim& claim);
  Outcome<std::shared_ptr<CompanionHost>> host(const CompanionActivationID& activationID) const;
  // Takes out a host that has stopped or failed.
  Outcome<std::shared_ptr<CompanionHost>> removeHost(const CompanionActivationID& activationID);

  // The activations of the installed hosts; observers hear of each change of the set, never of an equal one.
  const ActivationIDs& activationIDs() const { return activationIDs_; }
  std::uint64_t addActivationIDsObserver(std::function<void()> observer) { return observers_.add(std::move(observer)); }
  void removeActivationIDsObserver(std::uint64_t token) { observers_.remove(token); }

 private:
  void setActivationIDs(ActivationIDs activationIDs);

  ActivationIDs activationIDs_;
  std::unordered_map<CompanionActivationID, std::shared_ptr<CompanionHost>> hosts_;
  std::unordered_map<CompanionConversationHostID, CompanionActivationID> activationByConversationHost_;
  foundation::ObserverList observers_;
};

}  // namespace wayfern
