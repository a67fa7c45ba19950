#include "app/companion/bindings/thread_window_binding_list_changes.hpp"

#include <algorithm>
#include <utility>

#include "app/companion/bindings/thread_window_binding_integrity.hpp"
#include "app/companion/model/binding/thread_window_binding_policy.hpp"

namespace wayfern {
namespace {

using StoreFailure = ThreadWindowBindingStoreFailure;
using ValidationFailure = ThreadWindowBindingValidationFailure;
using IntegrityFailure = ThreadWindowBindingStoreIntegrityFailure;

bool isStored(std::span<const ThreadWindowBindingSnapshot> bindings, const ThreadWindowBindingID& id) {
  return std::ranges::any_of(bindings, [&](const ThreadWindowBindingSnapshot& binding) { return binding.id == id; });
}

// The position of the binding a command changes: it must be stored, active and at the revision the
// command expects.
std::expected<std::size_t, StoreFailure> changeableBinding(std::span<const ThreadWindowBindingSnapshot> bindings,
                                                           const ThreadWindowBindingID& id,
                                                           ThreadWindowBindingRevision expectedRevision) {
  const auto found =
      std::ranges::find_if(bindings, [&](const ThreadWindowBindingSnapshot& binding) { return binding.id == id; });
  if (found == bindings.end()) return std::unexpected(StoreFailure::BindingMissing{id});
  if (found->lifecycle == ThreadWindowBindingLifecycle::retired) return std::unexpected(StoreFailure::BindingRetired{id});
  if (found->revision != expectedRevision) {
    return std::unexpected(StoreFailure::RevisionMismatch{id, expectedRevision, found->revision});
  }
  return static_cast<std::size_t>(found - bindings.begin());
}

std::expected<void, StoreFailure> relatedBindingOf(std::span<const ThreadWindowBindingSnapshot> bindings,
                                                   const ThreadWindowBindingID& id, const ThreadID& threadID,
                                                   const ThreadWindowBindingRelation& relation) {
  if (auto related = checkRelatedBinding(bindings, id, threadID, relation); !related) {
    return std::unexpected(StoreFailure::Integrity{std::move(related).error()});
  }
  return {};
}

std::vector<ThreadWindowBindingSnapshot> copyWith(std::span<const ThreadWindowBindingSnapshot> bindings,
                                                  std::size_t position, ThreadWindowBindingSnapshot changed) {
  std::vector<ThreadWindowBindingSnapshot> copy(bindings.begin(), bindings.end());
  copy[position] = std::move(changed);
  return copy;
}

}  // namespace

ThreadWindowBindingListChangeResult<ThreadWindowBindingSnapshot> listWithCreatedBinding(
    std::span<const ThreadWindowBindingSnapshot> bindings, const CreateThreadWindowBindingCommand& command) {
  if (isStored(bindings, command.id)) return std::unexpected(StoreFailure::BindingAlreadyExists{command.id});
  if (auto related = relatedBindingOf(bindings, command.id, command.threadID, command.relation); !related) {
    return std::unexpected(related.error());
  }
  ThreadWindowBindingSnapshot created = ThreadWindowBindingSnapshot::createdBy(command);
  std::vector<ThreadWindowBindingSnapshot> copy(bindings.begin(), bindings.end());
  copy.push_back(created);
  return ThreadWindowBindingListChange<ThreadWindowBindingSnapshot>{std::move(copy), std::move(created)};
}

ThreadWindowBindingListChangeResult<ThreadWindowBindingSnapshot> listWithRevisedBinding(
    std::span<const ThreadWindowBindingSnapshot> bindings, const ReviseThreadWindowBindingCommand& command) {
  auto position = changeableBinding(bindings, command.id, command.expectedRevision);
  if (!position) return std::unexpected(position.error());
  const ThreadWindowBindingSnapshot& stored = bindings[*position];
  if (auto valid = stored.validateRevision(command); !valid) {
    return std::unexpected(StoreFailure::Validation{std::move(valid).error()});
  }
  if (auto related = relatedBindingOf(bindings, stored.id, stored.threadID, command.relation); !related) {
    return std::unexpected(related.error());
  }
  auto revised = stored.revisedBy(command);
  if (!revised) return std::unexpected(StoreFailure::Validation{std::move(revised).error()});
  return ThreadWindowBindingListChange<ThreadWindowBindingSnapshot>{copyWith(bindings, *position, *revised), *revised};
}

ThreadWindowBindingListChangeResult<ThreadWindowBindingSnapshot> listWithRetiredBinding(
    std::span<const ThreadWindowBindingSnapshot> bindings, const RetireThreadWindowBindingCommand& command) {
  auto position = changeableBinding(bindings, command.id, command.expectedRevision);
  if (!position) return std::unexpected(position.error());
  const ThreadWindowBindingSnapshot& stored = bindings[*position];
  if (auto valid = stored.validateCommitTime(command.committedAt); !valid) {
    return std::unexpected(StoreFailure::Validation{std::move(valid).error()});
  }
  auto retired = stored.retiredAt(command.committedAt);
  if (!retired) return std::unexpected(StoreFailure::Validation{std::move(retired).error()});
  return ThreadWindowBindingListChange<ThreadWindowBindingSnapshot>{copyWith(bindings, *position, *retired), *retired};
}

std::expected<void, StoreFailure> validateTransfer(const TransferThreadWindowBindingCommand& command,
                                                   const ThreadWindowBindingSnapshot& incumbent,
                                                   std::span<const ThreadWindowBindingSnapshot> bindings) {
  const CreateThreadWindowBindingCommand& replacement = command.replacement;
  if (isStored(bindings, replacement.id)) return std::unexpected(StoreFailure::BindingAlreadyExists{replacement.id});
  if (replacement.committedAt != command.committedAt) {
    return std::unexpected(StoreFailure::Validation{
        ValidationFailure::TransferTimestampMismatch{command.committedAt, replacement.committedAt}});
  }
  const ThreadWindowInstanceEvidence& window = command.transferredWindow;
  // A transfer hands over the window the incumbent holds; anything else would take another's window.
  if (!carriesCurrentWindowInstance(incumbent.evidence, window)) {
    return std::unexpected(StoreFailure::Integrity{IntegrityFailure::CurrentWindowInstanceOccupied{
        window.captureScopeID, window.identity, incumbent.id, replacement.id}});
  }
  if (!carriesCurrentWindowInstance(replacement.evidence, window)) {
    return std::unexpected(StoreFailure::Validation{ValidationFailure::EvidenceMissing{}});
  }
  if (auto valid = ThreadWindowBindingPolicy{}.validateRelationEvidence(replacement); !valid) {
    return std::unexpected(StoreFailure::Validation{std::move(valid).error()});
  }
  if (auto valid = incumbent.validateCommitTime(command.committedAt); !valid) {
    return std::unexpected(StoreFailure::Validation{std::move(valid).error()});
  }
  return relatedBindingOf(bindings, replacement.id, replacement.threadID, replacement.relation);
}

ThreadWindowBindingListChangeResult<ThreadWindowBindingTransferResult> listWithTransferredBinding(
    std::span<const ThreadWindowBindingSnapshot> bindings, const TransferThreadWindowBindingCommand& command) {
  auto position = changeableBinding(bindings, command.incumbentBindingID, command.incumbentExpectedRevision);
  if (!position) return std::unexpected(position.error());
  const ThreadWindowBindingSnapshot& incumbent = bindings[*position];
  if (auto valid = validateTransfer(command, incumbent, bindings); !valid) return std::unexpected(valid.error());
  auto retired = incumbent.retiredAt(command.committedAt);
  if (!retired) return std::unexpected(StoreFailure::Validation{std::move(retired).error()});
  ThreadWindowBindingTransferResult result{
      .retired = std::move(*retired),
      .created = ThreadWindowBindingSnapshot::createdBy(command.replacement),
  };
  std::vector<ThreadWindowBindingSnapshot> copy = copyWith(bindings, *position, result.retired);
  copy.push_back(result.created);
  return ThreadWindowBindingListChange<ThreadWindowBindingTransferResult>{std::move(copy), std::move(result)};
}

}  // namespace wayfern
