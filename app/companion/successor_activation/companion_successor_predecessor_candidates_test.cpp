#include "app/companion/successor_activation/companion_successor_predecessor_search.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/companion/model/binding/testing/binding_test_samples.hpp"

namespace wayfern {
namespace {

using namespace binding_samples;

const WindowIdentity kSuccessor{9000, 77};
const WindowInstanceCaptureScopeID kOtherScope{uuid("5C0FE000-0000-4000-8000-0000000000FF")};

ThreadWindowBindingSnapshot binding(ThreadWindowBindingID id, std::int64_t updatedSeconds,
                                    std::vector<ThreadWindowBindingEvidence> evidence,
                                    std::string bundle = "org.example.Editor",
                                    ThreadWindowBindingLifecycle lifecycle = ThreadWindowBindingLifecycle::active) {
  auto command = firstMessageCommand(id, microsecondsSince1970(1798675200000000 + updatedSeconds * 1000000));
  command.recoveryDescriptor = *ThreadWindowRecoveryDescriptor::make(std::move(bundle));
  command.evidence = std::move(evidence);
  auto snapshot = ThreadWindowBindingSnapshot::createdBy(command);
  snapshot.lifecycle = lifecycle;
  return snapshot;
}

ThreadWindowBindingEvidence instance(std::uint32_t windowID, WindowInstanceCaptureScopeID scope = kScope) {
  return ThreadWindowBindingEvidence::currentWindowInstance({WindowIdentity{windowID, 77}, kObservation, scope, kCapturedAt});
}

// The candidates' (binding, window number) pairs, in the order given.
std::vector<std::pair<ThreadWindowBindingID, std::uint32_t>> found(const std::vector<ThreadWindowBindingSnapshot>& bindings) {
  std::vector<std::pair<ThreadWindowBindingID, std::uint32_t>> pairs;
  for (const auto& candidate : successorPredecessorCandidates(bindings, "org.example.Editor", kScope, kSuccessor)) {
    pairs.emplace_back(candidate.binding.id, candidate.window.windowID);
  }
  return pairs;
}

TEST(CompanionSuccessorPredecessorCandidates, OnlyActiveBindingsOfTheApplicationNamingAnotherWindowOfThisRunCount) {
  const ThreadWindowBindingID c{uuid("C0000000-0000-4000-8000-00000000000C")};
  const struct {
    const char* name;
    std::vector<ThreadWindowBindingSnapshot> bindings;
    std::vector<std::pair<ThreadWindowBindingID, std::uint32_t>> candidates;
  } cases[] = {
      {"one window", {binding(kBindingA, 0, {instance(4100)})}, {{kBindingA, 4100}}},
      {"retired", {binding(kBindingA, 0, {instance(4100)}, "org.example.Editor", ThreadWindowBindingLifecycle::retired)}, {}},
      {"another application", {binding(kBindingA, 0, {instance(4100)}, "org.example.Viewer")}, {}},
      {"another run's window", {binding(kBindingA, 0, {instance(4100, kOtherScope)})}, {}},
      {"the successor itself", {binding(kBindingA, 0, {instance(kSuccessor.windowID)})}, {}},
      {"no window instance", {binding(kBindingA, 0, {ThreadWindowBindingEvidence::userConfirmed()})}, {}},
      {"two windows of one binding, in its order",
       {binding(kBindingA, 0, {instance(4100), ThreadWindowBindingEvidence::userConfirmed(), instance(4200)})},
       {{kBindingA, 4100}, {kBindingA, 4200}}},
      {"newest first",
       {binding(kBindingA, 10, {instance(4100)}), binding(kBindingB, 30, {instance(4200)}), binding(c, 20, {instance(4300)})},
       {{kBindingB, 4200}, {c, 4300}, {kBindingA, 4100}}},
      {"equal times keep the stored order",
       {binding(kBindingB, 10, {instance(4200)}), binding(kBindingA, 10, {instance(4100)}), binding(c, 10, {instance(4300)})},
       {{kBindingB, 4200}, {kBindingA, 4100}, {c, 4300}}},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(found(each.bindings), each.candidates) << each.name;
  }
}

}  // namespace
}  // namespace wayfern
