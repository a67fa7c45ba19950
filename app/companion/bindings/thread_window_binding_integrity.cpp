#include "app/companion/bindings/thread_window_binding_integrity.hpp"

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/companion/bindings/thread_window_binding_key.hpp"

namespace wayfern {
namespace {

using IntegrityFailure = ThreadWindowBindingStoreIntegrityFailure;
using Checked = std::expected<void, IntegrityFailure>;

Checked checkIdentifiersAndRecords(std::span<const ThreadWindowBindingSnapshot> bindings) {
  std::unordered_set<ThreadWindowBindingID> seen;
  for (const ThreadWindowBindingSnapshot& binding : bindings) {
    if (!seen.insert(binding.id).second) return std::unexpected(IntegrityFailure::DuplicateBindingID{binding.id});
    if (auto valid = binding.validate(); !valid) {
      return std::unexpected(IntegrityFailure::StoredBindingInvalid{binding.id, valid.error()});
    }
  }
  return {};
}

Checked checkRelatedBindings(std::span<const ThreadWindowBindingSnapshot> bindings) {
  for (const ThreadWindowBindingSnapshot& binding : bindings) {
    if (auto related = checkRelatedBinding(bindings, binding.id, binding.threadID, binding.relation); !related) {
      return related;
    }
  }
  return {};
}

Checked checkWindowInstanceOccupancy(std::span<const ThreadWindowBindingSnapshot> bindings) {
  std::unordered_map<ThreadWindowBindingKey, ThreadWindowBindingID> holders;
  for (const ThreadWindowBindingSnapshot& binding : bindings) {
    if (binding.lifecycle != ThreadWindowBindingLifecycle::active) continue;
    for (const ThreadWindowBindingEvidence& item : binding.evidence) {
      const ThreadWindowInstanceEvidence* instance = item.ifCurrentWindowInstance();
      if (instance == nullptr) continue;
      const auto [holder, claimed] = holders.try_emplace(ThreadWindowBindingKey::of(*instance), binding.id);
      if (!claimed && holder->second != binding.id) {
        return std::unexpected(IntegrityFailure::CurrentWindowInstanceOccupied{
            instance->captureScopeID, instance->identity, holder->second, binding.id});
      }
    }
  }
  return {};
}

Checked checkCycles(std::span<const ThreadWindowBindingSnapshot> bindings) {
  std::unordered_map<ThreadWindowBindingID, const ThreadWindowBindingSnapshot*> byID;
  for (const ThreadWindowBindingSnapshot& binding : bindings) byID.try_emplace(binding.id, &binding);
  std::vector<ThreadWindowBindingID> path;
  std::unordered_map<ThreadWindowBindingID, std::size_t> positions;
  for (const ThreadWindowBindingSnapshot& start : bindings) {
    path.clear();
    positions.clear();
    const ThreadWindowBindingSnapshot* current = &start;
    while (current != nullptr) {
      const auto [position, fresh] = positions.try_emplace(current->id, path.size());
      if (!fresh) {
        std::vector<ThreadWindowBindingID> cycle(path.begin() + static_cast<std::ptrdiff_t>(position->second),
                                                 path.end());
        cycle.push_back(current->id);
        return std::unexpected(IntegrityFailure::RelationshipCycle{std::move(cycle)});
      }
      path.push_back(current->id);
      const std::optional<ThreadWindowBindingID> related = current->relation.relatedBindingID();
      if (!related) break;
      const auto next = byID.find(*related);
      current = next == byID.end() ? nullptr : next->second;
    }
  }
  return {};
}

}  // namespace

Checked validateBindingIntegrity(std::span<const ThreadWindowBindingSnapshot> bindings) {
  for (Checked (*pass)(std::span<const ThreadWindowBindingSnapshot>) :
       {checkIdentifiersAndRecords, checkRelatedBindings, checkWindowInstanceOccupancy, checkCycles}) {
    if (auto checked = pass(bindings); !checked) return checked;
  }
  return {};
}

Checked checkRelatedBinding(std::span<const ThreadWindowBindingSnapshot> bindings, const ThreadWindowBindingID& id,
                            const ThreadID& threadID, const ThreadWindowBindingRelation& relation) {
  const std::optional<ThreadWindowBindingID> relatedID = relation.relatedBindingID();
  if (!relatedID) return {};
  for (const ThreadWindowBindingSnapshot& related : bindings) {
    if (related.id != *relatedID) continue;
    if (related.threadID != threadID) {
      return std::unexpected(IntegrityFailure::RelatedBindingThreadMismatch{id, *relatedID, threadID, related.threadID});
    }
    return {};
  }
  return std::unexpected(IntegrityFailure::RelatedBindingMissing{id, *relatedID});
}

}  // namespace wayfern
