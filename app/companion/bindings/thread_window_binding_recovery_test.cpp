#include "app/companion/bindings/thread_window_binding_recovery.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/companion/bindings/testing/binding_store_samples.hpp"

namespace wayfern {
namespace {

using namespace binding_samples;

const WindowInstanceCaptureScopeID kEarlierScope{uuid("5C0FE000-0000-4000-8000-0000000000E1")};
const WindowInstanceCaptureScopeID kNewScope{uuid("5C0FE000-0000-4000-8000-0000000000F2")};
const ThreadWindowBindingTime kNow = microsecondsSince1970(1798675400000000);

ThreadWindowInstanceEvidence instanceIn(WindowInstanceCaptureScopeID scope, std::uint32_t windowID, std::int32_t processID = 77,
                                        ThreadWindowBindingTime capturedAt = kCapturedAt) {
  return {WindowIdentity{windowID, processID}, kObservation, scope, capturedAt};
}

ThreadWindowRecoveryDescriptor describedWindow(std::optional<std::string> title, std::optional<std::string> role = "AXWindow",
                                          std::optional<std::string> subrole = "AXStandardWindow",
                                          std::string bundle = "org.example.Editor") {
  return *ThreadWindowRecoveryDescriptor::make(
      std::move(bundle), title ? ThreadWindowTitleDigest::ofTitle(*title) : std::nullopt, std::move(role),
      std::move(subrole));
}

// An active binding of the editor at revision 1, holding `held` and confirmed by the user.
ThreadWindowBindingSnapshot boundWindow(ThreadWindowBindingID id, ThreadWindowInstanceEvidence held,
                                    ThreadWindowRecoveryDescriptor stored, ThreadWindowBindingTime updatedAt = kLater,
                                    ThreadWindowBindingLifecycle lifecycle = ThreadWindowBindingLifecycle::active) {
  ThreadWindowBindingSnapshot snapshot = ThreadWindowBindingSnapshot::createdBy(firstMessageCommand(id));
  snapshot.revision = ThreadWindowBindingRevision{1};
  snapshot.lifecycle = lifecycle;
  snapshot.recoveryDescriptor = std::move(stored);
  snapshot.evidence = {ThreadWindowBindingEvidence::userConfirmed(),
                       ThreadWindowBindingEvidence::currentWindowInstance(held),
                       toolCreatedBy(kToolCall)};
  snapshot.updatedAt = updatedAt;
  return snapshot;
}

const ReviseThreadWindowBindingCommand& revisionOf(const ThreadWindowInstanceRecovery& recovery) {
  const auto* revise = std::get_if<ReviseThreadWindowBindingCommand>(&recovery.plan);
  if (revise == nullptr) throw std::logic_error("no revision planned");
  return *revise;
}

TEST(ThreadWindowBindingRecovery, TestsForAnotherWindowOfTheSameCaptureScope) {
  const ThreadWindowInstanceEvidence instance = instanceIn(kNewScope, 4201);
  struct Case {
    std::string name;
    std::vector<ThreadWindowBindingEvidence> evidence;
    bool expected;
  };
  const Case cases[] = {
      {"another process id", {ThreadWindowBindingEvidence::currentWindowInstance(instanceIn(kNewScope, 4201, 78))}, true},
      {"another window number", {ThreadWindowBindingEvidence::currentWindowInstance(instanceIn(kNewScope, 4202))}, true},
      {"the same window", {ThreadWindowBindingEvidence::currentWindowInstance(instanceIn(kNewScope, 4201, 77, kLater))}, false},
      {"another window of an earlier scope",
       {ThreadWindowBindingEvidence::currentWindowInstance(instanceIn(kEarlierScope, 4202))}, false},
      {"only other evidence of the scope", {toolCreatedBy(kToolCall), ThreadWindowBindingEvidence::userConfirmed()}, false},
      {"no evidence", {}, false},
  };
  for (const Case& c : cases) {
    ThreadWindowBindingSnapshot snapshot = boundWindow(kBindingA, instance, editorDescriptor());
    snapshot.evidence = c.evidence;
    EXPECT_EQ(hasOtherWindowInCaptureScope(snapshot, instance), c.expected) << c.name;
  }
}

TEST(ThreadWindowBindingRecovery, AHolderRecordingTheInstanceExactlyNeedsNothing) {
  const ThreadWindowInstanceEvidence instance = instanceIn(kNewScope, 4201);
  const std::vector bindings{boundWindow(kBindingA, instance, editorDescriptor())};
  for (const std::optional<ThreadWindowRecoveryDescriptor>& given :
       {std::optional<ThreadWindowRecoveryDescriptor>(), std::optional(editorDescriptor()),
        // Without a digest the given descriptor says less than the stored one and never replaces it.
        std::optional(describedWindow(std::nullopt, "AXWindow", "AXDialog"))}) {
    const auto recovery = planWindowInstanceRecovery(bindings, instance, given, kNow);
    const auto* unchanged = std::get_if<ThreadWindowInstanceRecovery::Unchanged>(&recovery.plan);
    ASSERT_NE(unchanged, nullptr);
    EXPECT_EQ(unchanged->binding, &bindings[0]);
  }
}

TEST(ThreadWindowBindingRecovery, AHolderIsReattachedWithTheBetterDescriptorOrANewCaptureTime) {
  const ThreadWindowInstanceEvidence stored = instanceIn(kNewScope, 4201);
  const ThreadWindowInstanceEvidence recaptured = instanceIn(kNewScope, 4201, 77, kLater);
  const std::vector bindings{boundWindow(kBindingA, stored, editorDescriptor())};
  const ThreadWindowRecoveryDescriptor dialog = describedWindow("Notes", "AXWindow", "AXDialog");

  const auto newDescriptor = revisionOf(planWindowInstanceRecovery(bindings, stored, dialog, kNow));
  EXPECT_EQ(newDescriptor.recoveryDescriptor, dialog);
  const auto newCapture = revisionOf(planWindowInstanceRecovery(bindings, recaptured, std::nullopt, kNow));
  EXPECT_EQ(newCapture.recoveryDescriptor, editorDescriptor());

  // The other evidence stays in order; the new instance comes last, in place of the old one.
  EXPECT_EQ(newCapture.id, kBindingA);
  EXPECT_EQ(newCapture.expectedRevision, ThreadWindowBindingRevision{1});
  EXPECT_EQ(newCapture.relation, bindings[0].relation);
  EXPECT_EQ(newCapture.evidence,
            (std::vector{ThreadWindowBindingEvidence::userConfirmed(), toolCreatedBy(kToolCall),
                         ThreadWindowBindingEvidence::currentWindowInstance(recaptured)}));
  EXPECT_EQ(newCapture.committedAt, kNow);
  // A clock behind the binding's last update never makes the revision earlier than it.
  EXPECT_EQ(revisionOf(planWindowInstanceRecovery(bindings, recaptured, std::nullopt, kCapturedAt)).committedAt, kLater);
}

TEST(ThreadWindowBindingRecovery, AfterARelaunchRanksCandidatesByMatchThenUpdateThenIdentifier) {
  const ThreadWindowInstanceEvidence relaunched = instanceIn(kNewScope, 5301);
  const ThreadWindowRecoveryDescriptor sought = editorDescriptor();
  const ThreadWindowInstanceEvidence earlier = instanceIn(kEarlierScope, 4201);
  struct Case {
    std::string name;
    std::vector<ThreadWindowBindingSnapshot> bindings;
    std::optional<ThreadWindowBindingID> chosen;
  };
  const Case cases[] = {
      {"role and subrole matching beat a later update",
       {boundWindow(kBindingA, earlier, describedWindow("Notes", "AXSheet", std::nullopt), kNow),
        boundWindow(kBindingB, earlier, sought, kCapturedAt)},
       kBindingB},
      {"equal scores: the later update",
       {boundWindow(kBindingA, earlier, sought, kCapturedAt), boundWindow(kBindingB, earlier, sought, kLater)},
       kBindingB},
      {"equal scores and updates: the identifier text that sorts first",
       {boundWindow(kBindingC, earlier, sought), boundWindow(kBindingB, earlier, sought), boundWindow(kBindingA, earlier, sought)},
       kBindingA},
      {"attached to another window of the current scope: skipped",
       {boundWindow(kBindingA, instanceIn(kNewScope, 4201), sought, kNow), boundWindow(kBindingB, earlier, sought, kCapturedAt)},
       kBindingB},
      {"only a retired binding matches", {boundWindow(kBindingA, earlier, sought, kLater, ThreadWindowBindingLifecycle::retired)},
       std::nullopt},
      {"another title", {boundWindow(kBindingA, earlier, describedWindow("Other notes"))}, std::nullopt},
      {"another application", {boundWindow(kBindingA, earlier, describedWindow("Notes", "AXWindow", "AXStandardWindow", "org.example.Viewer"))},
       std::nullopt},
      // The stored descriptor has no digest: untitled windows of one application are never taken for one another.
      {"a stored descriptor without a digest", {boundWindow(kBindingA, earlier, describedWindow(std::nullopt))}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto recovery = planWindowInstanceRecovery(c.bindings, relaunched, sought, kNow);
    if (!c.chosen) {
      EXPECT_TRUE(std::holds_alternative<ThreadWindowInstanceRecovery::None>(recovery.plan)) << c.name;
      continue;
    }
    const ReviseThreadWindowBindingCommand& revise = revisionOf(recovery);
    EXPECT_EQ(revise.id, *c.chosen) << c.name;
    EXPECT_EQ(revise.recoveryDescriptor, sought) << c.name;
    // The instance of the earlier scope is dropped for the new one.
    EXPECT_EQ(revise.evidence.back(), ThreadWindowBindingEvidence::currentWindowInstance(relaunched)) << c.name;
    EXPECT_EQ(std::ranges::count_if(revise.evidence, [](const auto& item) { return item.ifCurrentWindowInstance() != nullptr; }),
              1) << c.name;
  }
}

TEST(ThreadWindowBindingRecovery, WithoutAUsableDescriptorOnlyAHolderIsFound) {
  const ThreadWindowInstanceEvidence relaunched = instanceIn(kNewScope, 5301);
  const std::vector bindings{boundWindow(kBindingA, instanceIn(kEarlierScope, 4201), editorDescriptor())};
  for (const std::optional<ThreadWindowRecoveryDescriptor>& given :
       {std::optional<ThreadWindowRecoveryDescriptor>(), std::optional(describedWindow(std::nullopt))}) {
    EXPECT_TRUE(std::holds_alternative<ThreadWindowInstanceRecovery::None>(
        planWindowInstanceRecovery(bindings, relaunched, given, kNow).plan));
  }
}

}  // namespace
}  // namespace wayfern
