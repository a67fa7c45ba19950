#include "app/companion/presentation/decisions/companion_initial_geometry_lifecycle.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace wayfern {
namespace companion_initial_geometry_lifecycle_tests {

using Decision = CompanionInitialGeometryDecision;
using Action = CompanionInitialGeometryTransitionAction;
using TransitionFailure = CompanionInitialGeometryTransitionFailure;
using Stage = CompanionInitialGeometryStage;
using Kind = CompanionTargetGeometryAdjustmentKind;
using Lifecycle = CompanionInitialGeometryLifecycle;
using Step = std::function<Lifecycle::Transition(Lifecycle&)>;

const CompanionTargetWindowOperationID kOperation = CompanionTargetWindowOperationID::random();
const CompanionTargetWindowOperationID kOtherOperation = CompanionTargetWindowOperationID::random();

Step begin(Stage stage, const CompanionTargetWindowOperationID& id = kOperation) {
  return [=](Lifecycle& lifecycle) { return lifecycle.beginOperation(stage, id); };
}
Step resolve(Stage stage, Kind kind, const CompanionTargetWindowOperationID& id = kOperation) {
  return [=](Lifecycle& lifecycle) { return lifecycle.resolveOperation(stage, id, kind); };
}
Step observe(Stage stage, const CompanionTargetWindowOperationID& id = kOperation) {
  return [=](Lifecycle& lifecycle) { return lifecycle.beginObservation(stage, id); };
}
Step commit(Stage stage, Kind kind, const CompanionTargetWindowOperationID& id = kOperation) {
  return [=](Lifecycle& lifecycle) { return lifecycle.commitObservation(stage, id, kind); };
}
Step complete(Stage stage) {
  return [=](Lifecycle& lifecycle) { return lifecycle.completeWithoutOperation(stage); };
}

// Applies `steps`, each of which must be accepted.
Lifecycle after(const std::vector<Step>& steps) {
  Lifecycle lifecycle;
  for (const Step& step : steps) EXPECT_TRUE(step(lifecycle).has_value());
  return lifecycle;
}

TEST(CompanionInitialGeometryLifecycle, AcceptedTransitionsFollowTheTable) {
  struct AcceptedCase {
    const char* name;
    std::vector<Step> before;
    Step step;
    Decision decision;
  };
  const AcceptedCase cases[] = {
      {"no room needed", {}, complete(Stage::initial), Decision::completed{}},
      {"the initial operation begins", {}, begin(Stage::initial), Decision::executing{Stage::initial, kOperation}},
      {"a resolved shrink leaves a move to evaluate", {begin(Stage::initial)}, resolve(Stage::initial, Kind::shrinkWidth),
       Decision::evaluatingRemainingMove{}},
      {"a resolved move left completes", {begin(Stage::initial)}, resolve(Stage::initial, Kind::moveLeft),
       Decision::completed{}},
      {"an operation to observe", {begin(Stage::initial)}, observe(Stage::initial),
       Decision::awaitingObservation{Stage::initial, kOperation}},
      {"an observed shrink", {begin(Stage::initial), observe(Stage::initial)}, commit(Stage::initial, Kind::shrinkWidth),
       Decision::evaluatingRemainingMove{}},
      {"an observed move left", {begin(Stage::initial), observe(Stage::initial)}, commit(Stage::initial, Kind::moveLeft),
       Decision::completed{}},
      {"no remaining move needed", {begin(Stage::initial), resolve(Stage::initial, Kind::shrinkWidth)},
       complete(Stage::remainingMove), Decision::completed{}},
      {"the remaining move begins", {begin(Stage::initial), resolve(Stage::initial, Kind::shrinkWidth)},
       begin(Stage::remainingMove, kOtherOperation), Decision::executing{Stage::remainingMove, kOtherOperation}},
      {"a resolved remaining move completes, whatever its kind",
       {begin(Stage::initial), resolve(Stage::initial, Kind::shrinkWidth), begin(Stage::remainingMove)},
       resolve(Stage::remainingMove, Kind::shrinkWidth), Decision::completed{}},
      {"an observed remaining shrink completes",
       {begin(Stage::initial), resolve(Stage::initial, Kind::shrinkWidth), begin(Stage::remainingMove),
        observe(Stage::remainingMove)},
       commit(Stage::remainingMove, Kind::shrinkWidth), Decision::completed{}},
      {"an observed remaining move completes",
       {begin(Stage::initial), resolve(Stage::initial, Kind::shrinkWidth), begin(Stage::remainingMove),
        observe(Stage::remainingMove)},
       commit(Stage::remainingMove, Kind::moveLeft), Decision::completed{}},
  };
  for (const AcceptedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Lifecycle lifecycle = after(c.before);
    EXPECT_TRUE(c.step(lifecycle).has_value());
    EXPECT_EQ(lifecycle.decision(), c.decision);
  }
}

TEST(CompanionInitialGeometryLifecycle, RefusedTransitionsNameTheActionAndKeepTheDecision) {
  const std::vector<Step> executingInitial{begin(Stage::initial)};
  const std::vector<Step> awaitingInitial{begin(Stage::initial), observe(Stage::initial)};
  const std::vector<Step> evaluatingMove{begin(Stage::initial), resolve(Stage::initial, Kind::shrinkWidth)};
  struct RefusedCase {
    const char* name;
    std::vector<Step> before;
    Step step;
    Action action;
  };
  const RefusedCase cases[] = {
      {"completing twice", {complete(Stage::initial)}, complete(Stage::initial),
       Action::completeWithoutOperation{Stage::initial}},
      {"a remaining move before any shrink", {}, begin(Stage::remainingMove), Action::beginOperation{Stage::remainingMove}},
      {"completing a remaining move before any shrink", {}, complete(Stage::remainingMove),
       Action::completeWithoutOperation{Stage::remainingMove}},
      {"a second initial operation", executingInitial, begin(Stage::initial, kOtherOperation),
       Action::beginOperation{Stage::initial}},
      {"resolving another operation", executingInitial, resolve(Stage::initial, Kind::moveLeft, kOtherOperation),
       Action::resolveOperation{Stage::initial}},
      {"observing another operation", executingInitial, observe(Stage::initial, kOtherOperation),
       Action::beginObservation{Stage::initial}},
      {"resolving under another stage", executingInitial, resolve(Stage::remainingMove, Kind::moveLeft),
       Action::resolveOperation{Stage::remainingMove}},
      {"committing an operation still executing", executingInitial, commit(Stage::initial, Kind::moveLeft),
       Action::commitObservation{Stage::initial}},
      {"committing another operation's observation", awaitingInitial,
       commit(Stage::initial, Kind::moveLeft, kOtherOperation), Action::commitObservation{Stage::initial}},
      {"committing under another stage", awaitingInitial, commit(Stage::remainingMove, Kind::moveLeft),
       Action::commitObservation{Stage::remainingMove}},
      {"resolving an operation that awaits its observation", awaitingInitial, resolve(Stage::initial, Kind::moveLeft),
       Action::resolveOperation{Stage::initial}},
      {"an initial operation after the shrink", evaluatingMove, begin(Stage::initial),
       Action::beginOperation{Stage::initial}},
      {"completing the initial stage again after the shrink", evaluatingMove, complete(Stage::initial),
       Action::completeWithoutOperation{Stage::initial}},
      {"resolving with nothing executing", {}, resolve(Stage::initial, Kind::moveLeft),
       Action::resolveOperation{Stage::initial}},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Lifecycle lifecycle = after(c.before);
    const Decision before = lifecycle.decision();
    const auto refused = c.step(lifecycle);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), (TransitionFailure{TransitionFailure::unexpectedDecision{c.action, before}}));
    EXPECT_EQ(lifecycle.decision(), before);
  }
}

TEST(CompanionInitialGeometryLifecycle, ReadersOfTheDecision) {
  struct ReaderCase {
    const char* name;
    std::vector<Step> steps;
    std::optional<bool> settled;  // none: refused as a missing pending observation
    std::optional<Stage> placementStage;
  };
  const ReaderCase cases[] = {
      {"not evaluated", {}, true, Stage::initial},
      {"executing", {begin(Stage::initial)}, false, std::nullopt},
      {"awaiting an observation", {begin(Stage::initial), observe(Stage::initial)}, std::nullopt, std::nullopt},
      {"evaluating a remaining move", {begin(Stage::initial), resolve(Stage::initial, Kind::shrinkWidth)}, false,
       std::nullopt},
      {"completed", {complete(Stage::initial)}, true, std::nullopt},
  };
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Lifecycle lifecycle = after(c.steps);
    const auto settled = lifecycle.isSettledWithoutPendingObservation();
    if (c.settled) {
      EXPECT_EQ(settled, *c.settled);
    } else {
      ASSERT_FALSE(settled.has_value());
      EXPECT_EQ(settled.error(),
                TransitionFailure{TransitionFailure::pendingObservationMissing{lifecycle.decision()}});
    }
    EXPECT_EQ(lifecycle.placementStage(), c.placementStage);
  }
}

}  // namespace companion_initial_geometry_lifecycle_tests
}  // namespace wayfern
