#include "app/computer_use/native_service/computer_element_id_alias_store.hpp"

#include <limits>

namespace wayfern {

using AliasFailure = ComputerElementIDAliasFailure;

std::expected<ComputerElementAliasesByID, AliasFailure> ComputerElementIDAliasStore::assign(
    const ComputerElementDescriptorsByID& descriptors, const ComputerToolCallScope& scope, std::uint32_t windowID) {
  const std::lock_guard lock(mutex_);
  ComputerElementAliasesByID answer;
  if (descriptors.empty()) return answer;
  const auto now = clock_.now();

  // The newest entry of each element id among this thread's entries of the window.
  std::map<std::string_view, const std::pair<const std::string, Entry>*, std::less<>> reusable;
  for (const auto& stored : entries_) {
    const Entry& entry = stored.second;
    if (entry.windowID != windowID || !entry.scope.sharesThread(scope)) continue;
    const auto [slot, inserted] = reusable.try_emplace(entry.descriptor.originalElementID.rawValue(), &stored);
    if (!inserted && entry.updatedAt > slot->second->second.updatedAt) slot->second = &stored;
  }

  std::map<std::string, Entry, std::less<>> pending;
  std::uint64_t minted = 0;
  for (const auto& [id, descriptor] : descriptors) {  // ascending text order
    if (descriptor.windowID != windowID || descriptor.originalElementID.rawValue() != id) {
      return std::unexpected(AliasFailure::of(AliasFailure::Case::invalidSourceElementID, id));
    }
    std::string alias;
    if (const auto found = reusable.find(id); found != reusable.end() &&
                                              found->second->second.descriptor.processID == descriptor.processID &&
                                              ComputerElementReferenceDescriptor::isEqual(descriptor, found->second->second.descriptor)) {
      alias = found->second->first;
    } else {
      if (entries_.size() + minted >= kCapacity || nextSequence_ >= std::numeric_limits<std::uint64_t>::max() - minted) {
        return std::unexpected(AliasFailure::of(AliasFailure::Case::capacityExceeded, ""));
      }
      alias = "e" + std::to_string(nextSequence_ + minted);
      ++minted;
    }
    pending.insert_or_assign(alias, Entry{scope, windowID, descriptor, now});
    answer.emplace(id, std::move(alias));
  }
  for (auto& [alias, entry] : pending) entries_.insert_or_assign(alias, std::move(entry));
  nextSequence_ += minted;
  return answer;
}

std::expected<ComputerElementReferenceDescriptor, AliasFailure> ComputerElementIDAliasStore::resolve(
    std::string_view alias, const ComputerToolCallScope& scope, std::uint32_t windowID) const {
  const std::lock_guard lock(mutex_);
  const auto found = entries_.find(alias);
  if (found == entries_.end()) return std::unexpected(AliasFailure::unavailable(std::string(alias), windowID));
  const Entry& entry = found->second;
  if (!entry.scope.sharesThread(scope)) return std::unexpected(AliasFailure::of(AliasFailure::Case::scopeMismatch, std::string(alias)));
  if (entry.windowID != windowID) {
    return std::unexpected(AliasFailure::windowMismatch(std::string(alias), entry.windowID, windowID));
  }
  return entry.descriptor;
}

std::expected<void, AliasFailure> ComputerElementIDAliasStore::refresh(const ComputerElementDescriptorsByID& descriptorsByAlias,
                                                                       const ComputerToolCallScope& scope, std::uint32_t windowID) {
  const std::lock_guard lock(mutex_);
  const auto now = clock_.now();
  std::map<std::string, Entry, std::less<>> replacements;
  for (const auto& [alias, observed] : descriptorsByAlias) {
    const auto found = entries_.find(alias);
    if (found == entries_.end()) return std::unexpected(AliasFailure::unavailable(alias, windowID));
    const Entry& entry = found->second;
    if (!entry.scope.sharesThread(scope)) return std::unexpected(AliasFailure::of(AliasFailure::Case::scopeMismatch, alias));
    if (entry.windowID != windowID) return std::unexpected(AliasFailure::windowMismatch(alias, entry.windowID, windowID));
    if (observed.windowID != windowID || observed.processID != entry.descriptor.processID ||
        !ComputerElementReferenceDescriptor::isEqual(observed, entry.descriptor)) {
      return std::unexpected(AliasFailure::of(AliasFailure::Case::refreshRejected, alias));
    }
    replacements.insert_or_assign(alias, Entry{scope, windowID, observed, now});
  }
  for (auto& [alias, entry] : replacements) entries_.insert_or_assign(alias, std::move(entry));
  return {};
}

void ComputerElementIDAliasStore::release(const ComputerToolCallScope& scope) {
  const std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const auto& stored) { return stored.second.scope.sharesThread(scope); });
}

void ComputerElementIDAliasStore::releaseScopes(const AgentRuntimeGeneration& generation, const ThreadID& threadID) {
  const std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const auto& stored) {
    const auto& turn = stored.second.scope.runtimeTurn();
    return turn && turn->generation == generation && turn->threadID == threadID;
  });
}

void ComputerElementIDAliasStore::removeAll() {
  const std::lock_guard lock(mutex_);
  entries_.clear();
}

std::size_t ComputerElementIDAliasStore::entryCount() const {
  const std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace wayfern
