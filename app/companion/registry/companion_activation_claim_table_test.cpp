#include "app/companion/registry/companion_activation_claim_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "app/companion/registry/testing/registry_test_samples.hpp"

namespace wayfern::companion_registry_tests {
namespace {

using namespace companion_registry_samples;
using Table = CompanionActivationClaimTable;
using Contents = CompanionActivationRegistryContents;
using Claim = CompanionActivationClaim;
using Error = CompanionActivationRegistryError;
using Lifecycle = CompanionActivationClaimLifecycle;
using Reason = CompanionActivationTerminationReason;
using Transition = CompanionActivationTransition;
using Index = CompanionActivationRegistryIndex;
using Kind = CompanionCleanupFailureKind;

// What an operation answered: the claim it returned (none for the operations that return nothing, or
// for a window no claim holds), or its refusal.
using Answer = std::expected<std::optional<Claim>, Error>;

Answer answerOf(CompanionActivationRegistryResult<Claim> result) {
  if (!result) return std::unexpected(result.error());
  return *result;
}
Answer answerOf(CompanionActivationRegistryResult<void> result) {
  if (!result) return std::unexpected(result.error());
  return std::nullopt;
}
Answer answerOf(CompanionActivationRegistryResult<std::optional<Claim>> result) {
  if (!result) return std::unexpected(result.error());
  return *result;
}

Answer returns(Claim claim) { return claim; }
Answer returnsNothing() { return std::nullopt; }
Answer refuses(Error error) { return std::unexpected(std::move(error)); }

using Operation = std::function<Answer(Table&)>;

Operation reserving(CompanionActivationReservation asked) {
  return [asked](Table& table) { return answerOf(table.reserve(asked)); };
}
Operation committing(int number) {
  return [number](Table& table) { return answerOf(table.commitActive(activation(number))); };
}
Operation associating(int number, CompanionThreadBinding offered) {
  return [number, offered](Table& table) { return answerOf(table.associateThread(activation(number), offered)); };
}
Operation replacing(int number, CompanionThreadBinding expected, CompanionThreadBinding proposed) {
  return [number, expected, proposed](Table& table) {
    return answerOf(table.replaceThreadAssociation(activation(number), expected, proposed));
  };
}
Operation terminating(int number, Reason reason = Reason::userClosed{}) {
  return [number, reason](Table& table) { return answerOf(table.beginTermination(activation(number), reason)); };
}
Operation failingCleanup(int number, Kind kind = Kind::panelCleanup) {
  return [number, kind](Table& table) { return answerOf(table.recordCleanupFailure(activation(number), {kind})); };
}
Operation readying(int number) {
  return [number](Table& table) { return answerOf(table.markCleanupReady(activation(number))); };
}
Operation finishing(int number) {
  return [number](Table& table) { return answerOf(table.finishCleanup(activation(number))); };
}
Operation lookingUp(int number) {
  return [number](Table& table) { return answerOf(table.claimForActivation(activation(number))); };
}
Operation findingWindow(WindowIdentity target) {
  return [target](Table& table) { return answerOf(table.claimForWindow(target)); };
}

struct Step {
  Operation run;
  Answer expected;
};

struct RegistryScript {
  std::string_view name;
  std::vector<Step> steps;
  Contents start = {};  // a table in this state, where the script needs broken indexes
};

// The indexes the claims call for: each claim's window, and each bound claim's binding ID.
Contents inStep(Contents contents) {
  contents.activationByWindow.clear();
  contents.activationByBinding.clear();
  for (const auto& [activationID, held] : contents.claimByActivation) {
    contents.activationByWindow[held.window] = activationID;
    if (const auto* bound = held.binding()) contents.activationByBinding[bound->bindingID] = activationID;
  }
  return contents;
}

// Runs the steps in order; every refusal must leave the maps exactly as they were, and, unless the script
// starts from broken indexes, the indexes must match the claims after every step.
void play(const RegistryScript& script) {
  Table table(script.start);
  const bool startsInStep = inStep(script.start) == script.start;
  for (std::size_t index = 0; index < script.steps.size(); ++index) {
    SCOPED_TRACE(::testing::Message() << script.name << ", step " << index + 1);
    const Contents before = table.contents();
    const Answer answered = script.steps[index].run(table);
    EXPECT_EQ(answered, script.steps[index].expected);
    if (!answered) {
      EXPECT_EQ(table.contents(), before) << "a refusal changed the registry";
    }
    if (startsInStep) {
      EXPECT_EQ(table.contents(), inStep(table.contents())) << "the indexes left the claims";
    }
  }
}

const WindowIdentity kW1 = window(1);
const WindowIdentity kW2 = window(2);
const Lifecycle kReserved = Lifecycle::reserved{};
const Lifecycle kActive = Lifecycle::active{};
const Lifecycle kReady = Lifecycle::cleanupReady{};
Lifecycle terminatingFor(Reason reason = Reason::userClosed{}) { return Lifecycle::terminating{std::move(reason)}; }
Lifecycle failedWith(Kind kind = Kind::panelCleanup) { return Lifecycle::cleanupFailed{{kind}}; }

TEST(CompanionActivationClaimTableTest, ScriptsOfReservations) {
  const std::vector<RegistryScript> scripts{
      {"an activation that has a claim is refused before its free window and binding are looked at",
       {{reserving(reservation(1, kW1)), returns(claim(1, kW1, std::nullopt, kReserved))},
        {reserving(reservation(1, kW2, binding(1))),
         refuses(Error::activationAlreadyExists(activation(1), claim(1, kW1, std::nullopt, kReserved)))}}},
      {"a binding and window both held: the binding is named",
       {{reserving(reservation(1, kW1, binding(1))), returns(claim(1, kW1, binding(1), kReserved))},
        {reserving(reservation(2, kW1, binding(1))),
         refuses(Error::bindingOccupied(reservation(2, kW1, binding(1)), claim(1, kW1, binding(1), kReserved)))},
        {reserving(reservation(2, kW1, binding(2))),
         refuses(Error::windowOccupied(kW1, claim(1, kW1, binding(1), kReserved)))},
        {reserving(reservation(2, kW2, binding(1, 5, "thr_other"))),
         refuses(Error::bindingOccupied(reservation(2, kW2, binding(1, 5, "thr_other")),
                                        claim(1, kW1, binding(1), kReserved)))},
        {reserving(reservation(2, kW2, binding(2))), returns(claim(2, kW2, binding(2), kReserved))}}},
      {"the same window number of another process is another window",
       {{reserving(reservation(1, window(7, 100))), returns(claim(1, window(7, 100), std::nullopt, kReserved))},
        {reserving(reservation(2, window(7, 200))), returns(claim(2, window(7, 200), std::nullopt, kReserved))},
        {findingWindow(window(7, 200)), returns(claim(2, window(7, 200), std::nullopt, kReserved))}}},
      {"a failed cleanup keeps the window and binding for good; a finished one frees them",
       {{reserving(reservation(1, kW1, binding(1))), returns(claim(1, kW1, binding(1), kReserved))},
        {committing(1), returns(claim(1, kW1, binding(1), kActive))},
        {terminating(1), returnsNothing()},
        {failingCleanup(1), returnsNothing()},
        {reserving(reservation(2, kW1)), refuses(Error::windowOccupied(kW1, claim(1, kW1, binding(1), failedWith())))},
        {reserving(reservation(2, kW2, binding(1))),
         refuses(Error::bindingOccupied(reservation(2, kW2, binding(1)), claim(1, kW1, binding(1), failedWith())))},
        {findingWindow(kW1), returns(claim(1, kW1, binding(1), failedWith()))},
        {reserving(reservation(3, kW2, binding(3))), returns(claim(3, kW2, binding(3), kReserved))},
        {terminating(3, Reason::activationFailed{}), returnsNothing()},
        {findingWindow(kW2), returns(claim(3, kW2, binding(3), terminatingFor(Reason::activationFailed{})))},
        {readying(3), returns(claim(3, kW2, binding(3), kReady))},
        {finishing(3), returns(claim(3, kW2, binding(3), kReady))},
        {finishing(3), refuses(Error::claimMissing(activation(3)))},
        {findingWindow(kW2), returnsNothing()},
        {reserving(reservation(4, kW2, binding(3))), returns(claim(4, kW2, binding(3), kReserved))}}},
  };
  for (const auto& script : scripts) play(script);
}

TEST(CompanionActivationClaimTableTest, ScriptsOfThreadAssociations) {
  const auto held = binding(1, 3, "thr_first");
  const std::vector<RegistryScript> scripts{
      {"a replaced binding is free for another claim, and the replacing claim holds the new one",
       {{reserving(reservation(1, kW1, held)), returns(claim(1, kW1, held, kReserved))},
        {committing(1), returns(claim(1, kW1, held, kActive))},
        {reserving(reservation(2, kW2)), returns(claim(2, kW2, std::nullopt, kReserved))},
        {committing(2), returns(claim(2, kW2, std::nullopt, kActive))},
        {replacing(1, held, binding(2)), returns(claim(1, kW1, binding(2), kActive))},
        {associating(2, held), returns(claim(2, kW2, held, kActive))},
        {associating(2, binding(3)), refuses(Error::threadAssociationAlreadyEstablished(activation(2), held, binding(3)))},
        {replacing(2, held, binding(2)),
         refuses(Error::associationBindingOccupied(activation(2), binding(2), claim(1, kW1, binding(2), kActive)))}}},
      {"a replacement after another caller's names the binding that caller set",
       {{reserving(reservation(1, kW1, held)), returns(claim(1, kW1, held, kReserved))},
        {committing(1), returns(claim(1, kW1, held, kActive))},
        {replacing(1, held, binding(2)), returns(claim(1, kW1, binding(2), kActive))},
        {replacing(1, held, binding(3)),
         refuses(Error::threadAssociationExpectationMismatch(activation(1), held, binding(2)))}}},
      {"the expectation is the whole binding; the replacement must be another binding",
       {{reserving(reservation(1, kW1, held)), returns(claim(1, kW1, held, kReserved))},
        {committing(1), returns(claim(1, kW1, held, kActive))},
        {replacing(1, binding(1, 4, "thr_first"), binding(2)),
         refuses(Error::threadAssociationExpectationMismatch(activation(1), binding(1, 4, "thr_first"), held))},
        {replacing(1, binding(1, 3, "thr_other"), binding(2)),
         refuses(Error::threadAssociationExpectationMismatch(activation(1), binding(1, 3, "thr_other"), held))},
        {replacing(1, held, binding(1, 4, "thr_second")),
         refuses(Error::replacementBindingMatchesIncumbent(activation(1), held.bindingID))},
        {associating(1, held), refuses(Error::threadAssociationAlreadyEstablished(activation(1), held, held))},
        {lookingUp(1), returns(claim(1, kW1, held, kActive))}}},
      {"an unbound claim has nothing to replace, and cannot take a binding another claim holds",
       {{reserving(reservation(1, kW1, held)), returns(claim(1, kW1, held, kReserved))},
        {reserving(reservation(2, kW2)), returns(claim(2, kW2, std::nullopt, kReserved))},
        {associating(2, binding(5)),
         refuses(Error::invalidTransition(activation(2), kReserved, Transition::associateThread{binding(5)}))},
        {committing(2), returns(claim(2, kW2, std::nullopt, kActive))},
        {replacing(2, held, binding(5)),
         refuses(Error::threadAssociationExpectationMismatch(activation(2), held, std::nullopt))},
        {associating(2, held),
         refuses(Error::associationBindingOccupied(activation(2), held, claim(1, kW1, held, kReserved)))},
        {associating(2, binding(5)), returns(claim(2, kW2, binding(5), kActive))}}},
      {"the lifecycle is tested before any binding rule",
       {{reserving(reservation(1, kW1, held)), returns(claim(1, kW1, held, kReserved))},
        {replacing(1, held, held),
         refuses(Error::invalidTransition(activation(1), kReserved, Transition::replaceThreadAssociation{held, held}))},
        {terminating(1), returnsNothing()},
        {associating(1, held),
         refuses(Error::invalidTransition(activation(1), terminatingFor(), Transition::associateThread{held}))},
        {replacing(1, binding(9), binding(9)),
         refuses(Error::invalidTransition(activation(1), terminatingFor(),
                                          Transition::replaceThreadAssociation{binding(9), binding(9)}))}}},
  };
  for (const auto& script : scripts) play(script);
}

TEST(CompanionActivationClaimTableTest, ScriptsOfTeardown) {
  const std::vector<RegistryScript> scripts{
      {"committing is not repeatable, and a second termination keeps the first reason",
       {{reserving(reservation(1, kW1)), returns(claim(1, kW1, std::nullopt, kReserved))},
        {committing(1), returns(claim(1, kW1, std::nullopt, kActive))},
        {committing(1), refuses(Error::invalidTransition(activation(1), kActive, Transition::commitActive{}))},
        {terminating(1, Reason::targetUnavailable{}), returnsNothing()},
        {terminating(1, Reason::applicationShutdown{}),
         refuses(Error::invalidTransition(activation(1), terminatingFor(Reason::targetUnavailable{}),
                                          Transition::beginTermination{Reason::applicationShutdown{}}))},
        {finishing(1), refuses(Error::invalidTransition(activation(1), terminatingFor(Reason::targetUnavailable{}),
                                                        Transition::finishCleanup{}))},
        {lookingUp(1), returns(claim(1, kW1, std::nullopt, terminatingFor(Reason::targetUnavailable{})))}}},
      {"a ready claim may still fail; a failed one goes nowhere",
       {{reserving(reservation(1, kW1)), returns(claim(1, kW1, std::nullopt, kReserved))},
        {terminating(1, Reason::activationFailed{}), returnsNothing()},
        {readying(1), returns(claim(1, kW1, std::nullopt, kReady))},
        {failingCleanup(1, Kind::hostMissing), returnsNothing()},
        {failingCleanup(1, Kind::coordinatorFailure),
         refuses(Error::invalidTransition(activation(1), failedWith(Kind::hostMissing), Transition::recordCleanupFailure{}))},
        {readying(1),
         refuses(Error::invalidTransition(activation(1), failedWith(Kind::hostMissing), Transition::markCleanupReady{}))},
        {finishing(1),
         refuses(Error::invalidTransition(activation(1), failedWith(Kind::hostMissing), Transition::finishCleanup{}))}}},
  };
  for (const auto& script : scripts) play(script);
}

TEST(CompanionActivationClaimTableTest, EveryOperationOnAnUnknownActivationIsClaimMissing) {
  const std::vector<Operation> operations{
      committing(7),  associating(7, binding(1)), replacing(7, binding(1), binding(2)), terminating(7),
      failingCleanup(7), readying(7), finishing(7), lookingUp(7)};
  for (const auto& operation : operations) {
    play({"unknown activation",
          {{reserving(reservation(1, kW1, binding(1))), returns(claim(1, kW1, binding(1), kReserved))},
           {operation, refuses(Error::claimMissing(activation(7)))}}});
  }
}

// Each transition tried on a claim in each lifecycle state: refused with invalidTransition exactly where
// the lifecycle does not admit it, and otherwise leading to the state named.
TEST(CompanionActivationClaimTableTest, LifecycleAdmitsEachTransitionFromItsStatesOnly) {
  // How a fresh, unbound claim of activation 1 on window 1 reaches each state.
  struct StateCase {
    Lifecycle state;
    std::vector<Operation> path;
  };
  const std::vector<StateCase> states{
      {kReserved, {}},
      {kActive, {committing(1)}},
      {terminatingFor(), {terminating(1)}},
      {kReady, {terminating(1), readying(1)}},
      {failedWith(), {terminating(1), failingCleanup(1)}},
  };
  struct TransitionCase {
    Transition transition;
    Operation run;
    // The states that admit it, each with the state it leads to (none: the claim leaves the table or
    // keeps its state and only the binding rules decide).
    std::vector<std::pair<Lifecycle, std::optional<Lifecycle>>> admitted;
  };
  const std::vector<TransitionCase> transitions{
      {Transition::commitActive{}, committing(1), {{kReserved, kActive}}},
      {Transition::associateThread{binding(1)}, associating(1, binding(1)), {{kActive, kActive}}},
      {Transition::replaceThreadAssociation{binding(1), binding(2)}, replacing(1, binding(1), binding(2)),
       {{kActive, std::nullopt}}},
      {Transition::beginTermination{Reason::coordinatorFailed{}}, terminating(1, Reason::coordinatorFailed{}),
       {{kReserved, terminatingFor(Reason::coordinatorFailed{})}, {kActive, terminatingFor(Reason::coordinatorFailed{})}}},
      {Transition::recordCleanupFailure{}, failingCleanup(1, Kind::coordinatorFailure),
       {{terminatingFor(), failedWith(Kind::coordinatorFailure)}, {kReady, failedWith(Kind::coordinatorFailure)}}},
      {Transition::markCleanupReady{}, readying(1), {{terminatingFor(), kReady}}},
      {Transition::finishCleanup{}, finishing(1), {{kReady, std::nullopt}}},
  };
  for (const auto& transition : transitions) {
    for (const auto& state : states) {
      SCOPED_TRACE(::testing::Message() << "transition " << transition.transition.value.index() << " from state "
                                        << state.state.value.index());
      Table table;
      ASSERT_TRUE(table.reserve(reservation(1, kW1)));
      for (const auto& step : state.path) ASSERT_TRUE(step(table));
      ASSERT_EQ(table.claimForActivation(activation(1))->lifecycle, state.state);
      const Contents before = table.contents();
      const Answer answered = transition.run(table);
      const auto admitted = std::ranges::find(transition.admitted, state.state,
                                              &std::pair<Lifecycle, std::optional<Lifecycle>>::first);
      EXPECT_EQ(lifecycleAdmits(state.state, transition.transition), admitted != transition.admitted.end());
      if (admitted == transition.admitted.end()) {
        EXPECT_EQ(answered, refuses(Error::invalidTransition(activation(1), state.state, transition.transition)));
        EXPECT_EQ(table.contents(), before);
      } else if (admitted->second) {
        ASSERT_TRUE(answered);
        EXPECT_EQ(table.claimForActivation(activation(1))->lifecycle, *admitted->second);
      } else if (!answered) {
        EXPECT_NE(answered.error().kind(), Error::Case::invalidTransition);
      }
    }
  }
}

TEST(CompanionActivationClaimTableTest, ScriptsFromBrokenIndexes) {
  // Activation 9 has index entries but no claim; activation 1's claim is bound and cleanupReady.
  const Claim ready = claim(1, kW1, binding(1), kReady);
  const Contents stale{
      {}, {{kW1, activation(9)}}, {{binding(1).bindingID, activation(9)}, {binding(2).bindingID, activation(9)}}};
  const Contents windowEntryElsewhere{{{activation(1), ready}},
                                      {{kW1, activation(9)}},
                                      {{binding(1).bindingID, activation(1)}}};
  const Contents windowEntryMissing{{{activation(1), ready}}, {}, {{binding(1).bindingID, activation(1)}}};
  const Contents bindingEntryElsewhere{{{activation(1), ready}},
                                       {{kW1, activation(1)}},
                                       {{binding(1).bindingID, activation(9)}}};
  const Claim active = claim(1, kW1, binding(1), kActive);
  const Contents expectedEntryMissing{{{activation(1), active}}, {{kW1, activation(1)}}, {}};
  const std::vector<RegistryScript> scripts{
      {"entries without a claim block nothing and are replaced",
       {{findingWindow(kW1), refuses(Error::indexCorrupted(Index::window{kW1}, activation(9), std::nullopt))},
        {reserving(reservation(1, kW1, binding(1))), returns(claim(1, kW1, binding(1), kReserved))},
        {findingWindow(kW1), returns(claim(1, kW1, binding(1), kReserved))},
        {reserving(reservation(2, kW2)), returns(claim(2, kW2, std::nullopt, kReserved))},
        {committing(2), returns(claim(2, kW2, std::nullopt, kActive))},
        {associating(2, binding(2)), returns(claim(2, kW2, binding(2), kActive))},
        {reserving(reservation(3, window(3), binding(2))),
         refuses(Error::bindingOccupied(reservation(3, window(3), binding(2)), claim(2, kW2, binding(2), kActive)))}},
       stale},
      {"a cleanup whose window entry names another activation removes nothing, and the binding stays held",
       {{finishing(1), refuses(Error::indexCorrupted(Index::window{kW1}, activation(1), activation(9)))},
        {reserving(reservation(2, kW2, binding(1))),
         refuses(Error::bindingOccupied(reservation(2, kW2, binding(1)), ready))}},
       windowEntryElsewhere},
      {"a cleanup whose window entry is missing removes nothing",
       {{finishing(1), refuses(Error::indexCorrupted(Index::window{kW1}, activation(1), std::nullopt))},
        {lookingUp(1), returns(ready)}},
       windowEntryMissing},
      {"a cleanup whose binding entry names another activation is refused first",
       {{finishing(1),
         refuses(Error::indexCorrupted(Index::binding{binding(1).bindingID}, activation(1), activation(9)))}},
       bindingEntryElsewhere},
      {"a replacement whose expected binding has no entry is refused",
       {{replacing(1, binding(1), binding(2)),
         refuses(Error::indexCorrupted(Index::binding{binding(1).bindingID}, activation(1), std::nullopt))}},
       expectedEntryMissing},
  };
  for (const auto& script : scripts) play(script);
}

TEST(CompanionActivationClaimTableTest, AllClaimsHoldsEveryLifecycle) {
  Table table;
  EXPECT_TRUE(table.allClaims().empty());
  ASSERT_TRUE(table.reserve(reservation(1, kW1)));
  ASSERT_TRUE(table.reserve(reservation(2, kW2, binding(2))));
  ASSERT_TRUE(table.beginTermination(activation(2), Reason::userClosed{}));
  ASSERT_TRUE(table.recordCleanupFailure(activation(2), {Kind::hostMissing}));
  auto claims = table.allClaims();
  std::ranges::sort(claims, {}, [](const Claim& held) { return held.window.windowID; });
  EXPECT_EQ(claims, (std::vector<Claim>{claim(1, kW1, std::nullopt, kReserved),
                                         claim(2, kW2, binding(2), failedWith(Kind::hostMissing))}));
}

}  // namespace
}  // namespace wayfern::companion_registry_tests
