#include "app/companion/bindings/thread_window_binding_integrity.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/companion/bindings/testing/binding_store_samples.hpp"

namespace wayfern {
namespace {

using namespace binding_samples;
using IntegrityFailure = ThreadWindowBindingStoreIntegrityFailure;
using ValidationFailure = ThreadWindowBindingValidationFailure;
using Bindings = std::vector<ThreadWindowBindingSnapshot>;


// A binding of `threadText` holding window `windowID` of the sample scope.
ThreadWindowBindingSnapshot storedBinding(ThreadWindowBindingID id, ThreadWindowBindingRelation relation,
                                    std::uint32_t windowID, std::string_view threadText = "thr_first",
                                    ThreadWindowBindingLifecycle lifecycle = ThreadWindowBindingLifecycle::active) {
  ThreadWindowBindingSnapshot snapshot = ThreadWindowBindingSnapshot::createdBy(firstMessageCommand(id));
  snapshot.threadID = thread(threadText);
  snapshot.relation = std::move(relation);
  snapshot.evidence = {ThreadWindowBindingEvidence::userConfirmed(),
                       ThreadWindowBindingEvidence::currentWindowInstance(windowInstance(windowID))};
  if (lifecycle == ThreadWindowBindingLifecycle::retired) {
    snapshot.lifecycle = lifecycle;
    snapshot.revision = ThreadWindowBindingRevision{1};
  }
  return snapshot;
}

ThreadWindowBindingSnapshot withEvidence(ThreadWindowBindingSnapshot snapshot, std::vector<ThreadWindowBindingEvidence> evidence) {
  snapshot.evidence = std::move(evidence);
  return snapshot;
}

TEST(ThreadWindowBindingIntegrity, ReportsTheFirstViolationOfTheFirstPassThatFails) {
  using Relation = ThreadWindowBindingRelation;
  const auto origin = Relation::origin();
  struct Case {
    std::string name;
    Bindings bindings;
    std::optional<IntegrityFailure> expected;
  };
  const Case cases[] = {
      {"no bindings", {}, std::nullopt},
      {"a family of one thread", {storedBinding(kBindingA, origin, 1), storedBinding(kBindingB, Relation::child(kBindingA), 2),
                                  storedBinding(kBindingC, Relation::successor(kBindingB), 3)}, std::nullopt},
      {"a retired and an active binding of one window",
       {storedBinding(kBindingA, origin, 1, "thr_first", ThreadWindowBindingLifecycle::retired), storedBinding(kBindingB, origin, 1)},
       std::nullopt},
      {"one binding naming its window twice",
       {withEvidence(storedBinding(kBindingA, origin, 1), {ThreadWindowBindingEvidence::userConfirmed(),
                                                     ThreadWindowBindingEvidence::currentWindowInstance(windowInstance(1)),
                                                     ThreadWindowBindingEvidence::currentWindowInstance(windowInstance(1, kCapturedAt))})},
       std::nullopt},
      // A later duplicate is reported before an earlier binding's broken relation: pass 1 runs first.
      {"a repeated identifier", {storedBinding(kBindingA, Relation::child(kBindingD), 1), storedBinding(kBindingB, origin, 2),
                                 storedBinding(kBindingB, origin, 3)},
       IntegrityFailure::DuplicateBindingID{kBindingB}},
      {"an invalid record", {storedBinding(kBindingA, origin, 1), withEvidence(storedBinding(kBindingB, origin, 2), {})},
       IntegrityFailure::StoredBindingInvalid{kBindingB, ValidationFailure::EvidenceMissing{}}},
      {"a relation naming its own binding", {storedBinding(kBindingA, Relation::child(kBindingA), 1)},
       IntegrityFailure::StoredBindingInvalid{kBindingA, ValidationFailure::SelfReferentialRelation{kBindingA}}},
      {"a parent never stored", {storedBinding(kBindingA, origin, 1), storedBinding(kBindingB, Relation::child(kBindingD), 2)},
       IntegrityFailure::RelatedBindingMissing{kBindingB, kBindingD}},
      {"a predecessor of another thread", {storedBinding(kBindingA, origin, 1, "thr_other"), storedBinding(kBindingB, Relation::successor(kBindingA), 2)},
       IntegrityFailure::RelatedBindingThreadMismatch{kBindingB, kBindingA, thread("thr_first"), thread("thr_other")}},
      {"two active holders of one window, the earlier the incumbent",
       {storedBinding(kBindingA, origin, 1), storedBinding(kBindingB, origin, 2), storedBinding(kBindingC, origin, 2, "thr_other")},
       IntegrityFailure::CurrentWindowInstanceOccupied{kScope, WindowIdentity{2, 77}, kBindingB, kBindingC}},
      {"each the other's parent", {storedBinding(kBindingA, Relation::child(kBindingB), 1), storedBinding(kBindingB, Relation::child(kBindingA), 2)},
       IntegrityFailure::RelationshipCycle{{kBindingA, kBindingB, kBindingA}}},
      {"a cycle reached from outside it",
       {storedBinding(kBindingD, Relation::successor(kBindingA), 4), storedBinding(kBindingA, Relation::child(kBindingB), 1),
        storedBinding(kBindingB, Relation::successor(kBindingC), 2), storedBinding(kBindingC, Relation::child(kBindingA), 3)},
       IntegrityFailure::RelationshipCycle{{kBindingA, kBindingB, kBindingC, kBindingA}}},
  };
  for (const Case& c : cases) {
    const auto checked = validateBindingIntegrity(c.bindings);
    if (!c.expected) {
      EXPECT_TRUE(checked) << c.name;
    } else {
      EXPECT_EQ(checked, std::unexpected(*c.expected)) << c.name;
    }
  }
}

}  // namespace
}  // namespace wayfern
