#include "app/companion/mascot_target_resolution/resolver/mascot_window_ordering_monitor_queries.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/mascot_target_resolution/resolver/mascot_target_evaluation_test_world.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace wayfern {
namespace {

using ResolutionFailure = MascotTargetResolutionFailure;
using Reason = MascotWindowOrderingQueryDiscardReason;
using Scope = MascotWindowOrderingQueryValidationScope;
using testing::kBrowser;
using testing::kEditor;
using testing::kTarget;
using testing::Trigger;

struct QueryWorld {
  QueryWorld() { host.activate(kEditor); }
  explicit QueryWorld(std::uint64_t lastSequence) : queries(host, scope, lastSequence) { host.activate(kEditor); }

  foundation::VirtualClock clock;
  testing::RecordingResolverHost host{clock};
  foundation::Uuid scope = foundation::Uuid::random();
  MascotWindowOrderingQueries queries{host, scope, 0};
};

TEST(MascotWindowOrderingQueriesTest, AQueryIsStampedWithTheNextSequenceAndTheSelectionsCurrentEvaluation) {
  QueryWorld world;
  const auto evaluation = world.host.beginSelection(Trigger::frontmostApplicationChanged, kEditor, kTarget);
  const auto first = world.queries.makeOrderingQuery(kEditor, Scope::selection{});
  const auto second = world.queries.makeOrderingQuery(kEditor, Scope::evaluation{evaluation.id});
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->id, (MascotWindowOrderingQueryID{world.scope, 1}));
  EXPECT_EQ(second->id, (MascotWindowOrderingQueryID{world.scope, 2}));
  EXPECT_EQ(second->processID, kEditor);
  EXPECT_EQ(second->evaluation, evaluation);
  EXPECT_EQ(second->scope, Scope(Scope::evaluation{evaluation.id}));
  EXPECT_EQ(world.queries.latestQueryID(), second->id);
}

struct RefusedQueryCase {
  std::string name;
  std::uint64_t lastSequence = 0;
  std::function<void(testing::RecordingResolverHost&)> situation;
  std::function<ResolutionFailure(const QueryWorld&)> failure;
};

TEST(MascotWindowOrderingQueriesTest, AQueryThatCannotBeMadeEndsTheResolver) {
  const std::vector<RefusedQueryCase> cases{
      {"no selection", 0, [](auto&) {},
       [](const auto&) { return ResolutionFailure(ResolutionFailure::evaluationStateMissingBeforeSelection{Trigger::windowOrderingChanged}); }},
      {"a selection of another process", 0,
       [](auto& host) { host.beginSelection(Trigger::frontmostApplicationChanged, kBrowser, std::nullopt); },
       [](const auto&) { return ResolutionFailure(ResolutionFailure::selectionFrontmostProcessMismatch{kBrowser, kEditor}); }},
      {"a selection without frontmost process", 0,
       [](auto& host) { host.beginSelection(Trigger::frontmostApplicationTerminated, std::nullopt, std::nullopt); },
       [](const auto&) { return ResolutionFailure(ResolutionFailure::selectionFrontmostProcessMismatch{std::nullopt, kEditor}); }},
      {"no sequence left", std::numeric_limits<std::uint64_t>::max(),
       [](auto& host) { host.beginSelection(Trigger::frontmostApplicationChanged, kEditor, kTarget); },
       [](const auto& world) { return ResolutionFailure(ResolutionFailure::windowOrderingQuerySequenceExhausted{world.scope}); }},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    QueryWorld world(testCase.lastSequence);
    testCase.situation(world.host);
    const auto latestBefore = world.queries.latestQueryID();
    EXPECT_FALSE(world.queries.makeOrderingQuery(kEditor, Scope::selection{}));
    ASSERT_TRUE(world.host.terminalFailure);
    EXPECT_EQ(*world.host.terminalFailure, testCase.failure(world));
    EXPECT_EQ(world.queries.latestQueryID(), latestBefore);
  }
}

struct ValidationCase {
  std::string name;
  bool evaluationScope = false;
  // Applied after the query was made.
  std::function<void(QueryWorld&)> change;
  std::function<std::optional<Reason>(const QueryWorld&, const MascotWindowOrderingQueryContext&)> expected;
};

TEST(MascotWindowOrderingQueriesTest, ValidationGivesTheFirstCheckThatFails) {
  const auto none = [](const auto&, const auto&) { return std::optional<Reason>(); };
  const std::vector<ValidationCase> cases{
      {"nothing changed", true, [](auto&) {}, none},
      {"a new evaluation, for a query of the selection", false,
       [](auto& world) { world.host.beginEvaluation(Trigger::focusedWindowChanged); }, none},
      {"a new evaluation, for a query of that evaluation", true,
       [](auto& world) { world.host.beginEvaluation(Trigger::focusedWindowChanged); },
       [](const auto& world, const auto& query) {
         return Reason(Reason::evaluationChanged{query.evaluation.id, world.host.currentSelection()->evaluation.id});
       }},
      {"a newer query before a new evaluation", true,
       [](auto& world) {
         world.host.beginEvaluation(Trigger::focusedWindowChanged);
         world.queries.makeOrderingQuery(kEditor, Scope::selection{});
       },
       [](const auto& world, const auto& query) {
         return Reason(Reason::superseded{query.id, world.queries.latestQueryID()});
       }},
      {"a new selection before a newer query", false,
       [](auto& world) {
         world.queries.makeOrderingQuery(kEditor, Scope::selection{});
         world.host.beginSelection(Trigger::frontmostApplicationReaffirmed, kEditor, kTarget);
       },
       [](const auto& world, const auto& query) {
         return Reason(Reason::selectionChanged{query.evaluation.selectionID, world.host.currentSelection()->id});
       }},
      {"another frontmost application before a new selection", false,
       [](auto& world) {
         world.host.activate(kBrowser);
         world.host.beginSelection(Trigger::frontmostApplicationChanged, kBrowser, std::nullopt);
       },
       [](const auto&, const auto&) { return Reason(Reason::frontmostApplicationChanged{kEditor, kBrowser}); }},
      {"no frontmost application", false, [](auto& world) { world.host.clearApplication(); },
       [](const auto&, const auto&) { return Reason(Reason::frontmostApplicationChanged{kEditor, std::nullopt}); }},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    QueryWorld world;
    const auto evaluation = world.host.beginSelection(Trigger::frontmostApplicationChanged, kEditor, kTarget);
    const auto query = world.queries.makeOrderingQuery(
        kEditor, testCase.evaluationScope ? Scope(Scope::evaluation{evaluation.id}) : Scope(Scope::selection{}));
    ASSERT_TRUE(query);
    testCase.change(world);
    EXPECT_EQ(world.queries.validateOrderingQuery(*query), testCase.expected(world, *query));
  }
}

TEST(MascotWindowOrderingQueriesTest, ADiscardIsReportedAsAnIncidentThatChangesNoOutcome) {
  QueryWorld world;
  world.host.beginSelection(Trigger::frontmostApplicationChanged, kEditor, kTarget);
  const auto query = world.queries.makeOrderingQuery(kEditor, Scope::selection{});
  ASSERT_TRUE(query);
  world.host.activate(kBrowser);
  const auto selectionBefore = world.host.currentSelection()->evaluation;
  const auto before = std::chrono::system_clock::now();
  EXPECT_TRUE(world.queries.discardIfStale(*query));
  ASSERT_EQ(world.host.events.size(), 2u);
  const auto* discarded = std::get_if<MascotTargetResolutionEvent::windowOrderingQueryDiscarded>(&world.host.events[1].value);
  ASSERT_NE(discarded, nullptr);
  EXPECT_EQ(discarded->incident.queryID, query->id);
  EXPECT_EQ(discarded->incident.processID, kEditor);
  EXPECT_EQ(discarded->incident.evaluation, query->evaluation);
  EXPECT_EQ(discarded->incident.reason, Reason(Reason::frontmostApplicationChanged{kEditor, kBrowser}));
  EXPECT_GE(discarded->incident.observedAt, before);
  EXPECT_EQ(world.host.currentSelection()->evaluation, selectionBefore);
  EXPECT_EQ(world.host.currentSelection()->outcome, MascotEvaluationOutcome::evaluating);
}

}  // namespace
}  // namespace wayfern
