#include "app/companion/bindings/thread_window_binding_recovery.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "app/companion/model/binding/thread_window_binding_policy.hpp"

namespace wayfern {
namespace {

bool holdsInstance(const ThreadWindowBindingSnapshot& binding, const ThreadWindowInstanceEvidence& instance) {
  return std::ranges::any_of(binding.evidence, [&](const ThreadWindowBindingEvidence& item) {
    const ThreadWindowInstanceEvidence* held = item.ifCurrentWindowInstance();
    return held != nullptr && held->captureScopeID == instance.captureScopeID && held->identity == instance.identity;
  });
}

// The binding's evidence without any current-window item, then the instance.
std::vector<ThreadWindowBindingEvidence> reattachedEvidence(const ThreadWindowBindingSnapshot& binding,
                                                            const ThreadWindowInstanceEvidence& instance) {
  std::vector<ThreadWindowBindingEvidence> evidence;
  evidence.reserve(binding.evidence.size() + 1);
  for (const ThreadWindowBindingEvidence& item : binding.evidence) {
    if (item.ifCurrentWindowInstance() == nullptr) evidence.push_back(item);
  }
  evidence.push_back(ThreadWindowBindingEvidence::currentWindowInstance(instance));
  return evidence;
}

ReviseThreadWindowBindingCommand reattachment(const ThreadWindowBindingSnapshot& binding,
                                              const ThreadWindowInstanceEvidence& instance,
                                              ThreadWindowRecoveryDescriptor descriptor, ThreadWindowBindingTime now) {
  return ReviseThreadWindowBindingCommand{
      .id = binding.id,
      .expectedRevision = binding.revision,
      .relation = binding.relation,
      .recoveryDescriptor = std::move(descriptor),
      .evidence = reattachedEvidence(binding, instance),
      .committedAt = std::max(now, binding.updatedAt),
  };
}

// Best first: the closer role and subrole match, then the later update, then the identifier's text.
bool ranksBefore(const ThreadWindowBindingSnapshot& left, const ThreadWindowBindingSnapshot& right,
                 const ThreadWindowRecoveryDescriptor& sought) {
  const int leftScore = recoveryMatchScore(left.recoveryDescriptor, sought);
  const int rightScore = recoveryMatchScore(right.recoveryDescriptor, sought);
  if (leftScore != rightScore) return leftScore > rightScore;
  if (left.updatedAt != right.updatedAt) return left.updatedAt > right.updatedAt;
  return left.id.rawValue.text() < right.id.rawValue.text();
}

}  // namespace

bool hasOtherWindowInCaptureScope(const ThreadWindowBindingSnapshot& binding,
                                  const ThreadWindowInstanceEvidence& instance) {
  return std::ranges::any_of(binding.evidence, [&](const ThreadWindowBindingEvidence& item) {
    const ThreadWindowInstanceEvidence* held = item.ifCurrentWindowInstance();
    return held != nullptr && held->captureScopeID == instance.captureScopeID && held->identity != instance.identity;
  });
}

ThreadWindowInstanceRecovery planWindowInstanceRecovery(
    std::span<const ThreadWindowBindingSnapshot> bindings, const ThreadWindowInstanceEvidence& instance,
    const std::optional<ThreadWindowRecoveryDescriptor>& descriptor, ThreadWindowBindingTime now) {
  const bool usable = descriptor && isUsableForRecovery(*descriptor);
  const auto isActive = [](const ThreadWindowBindingSnapshot& binding) {
    return binding.lifecycle == ThreadWindowBindingLifecycle::active;
  };

  const auto holder = std::ranges::find_if(bindings, [&](const ThreadWindowBindingSnapshot& binding) {
    return isActive(binding) && holdsInstance(binding, instance);
  });
  if (holder != bindings.end()) {
    // A descriptor without a digest says less than the stored one: it never replaces it.
    if (usable && *descriptor != holder->recoveryDescriptor) {
      return {reattachment(*holder, instance, *descriptor, now)};
    }
    if (carriesCurrentWindowInstance(holder->evidence, instance)) return {ThreadWindowInstanceRecovery::Unchanged{&*holder}};
    return {reattachment(*holder, instance, holder->recoveryDescriptor, now)};
  }
  if (!usable) return {ThreadWindowInstanceRecovery::None{}};

  const ThreadWindowBindingSnapshot* best = nullptr;
  for (const ThreadWindowBindingSnapshot& binding : bindings) {
    // A stored descriptor without a digest never matches, although two absent digests compare equal:
    // untitled windows of one application are not taken for one another.
    if (!isActive(binding) || !recoveryCandidateMatches(binding.recoveryDescriptor, *descriptor) ||
        hasOtherWindowInCaptureScope(binding, instance)) {
      continue;
    }
    if (best == nullptr || ranksBefore(binding, *best, *descriptor)) best = &binding;
  }
  if (best == nullptr) return {ThreadWindowInstanceRecovery::None{}};
  return {reattachment(*best, instance, *descriptor, now)};
}

}  // namespace wayfern
