// The setChecked guards on a scripted page session with a resolver written for the test: which failures
// they pass on, which they translate and into what, and what they ask the resolution for. The real page
// is checked_controls_chromium_test.cpp.
#include "browser_provider/locator/checked_controls/set_checked_guards.hpp"

#include <gtest/gtest.h>

#include "browser_provider/locator/checked_controls/testing/scripted_checked_control_bed.hpp"

namespace browser_provider {
namespace {

using foundation::JsonObject;
using Failure = BrowserProgramFailure;
using GuardKind = BrowserPageSetCheckedFailureKind;
using ResolutionKind = BrowserLocatorResolutionFailureKind;
using Located = std::expected<BrowserPageLocatedElement, Failure>;

class SetCheckedGuardBed : public testing::ScriptedCheckedControlBed {
 protected:
  void SetUp() override { script({}); }

  // A resolver that answers `answer` and keeps each query.
  SetCheckedLocatorResolver resolving(Located answer) {
    return [this, answer](CorvaneZurireviDebuggerPageSession&, const SetCheckedLocatorQuery& query) {
      queries.push_back(query);
      return answer;
    };
  }

  static BrowserPageSetCheckedBinding switchBinding() {
    const auto element = locatedSwitch();
    return {std::nullopt,
            target(),
            JsonObject{{"kind", "role"}, {"role", "switch"}},
            element.mainFrame,
            element.role,
            element.name,
            {BrowserPageCheckedControlKind::ariaSwitch, false, "mixed", false, false, true},
            true,
            false,
            1500};
  }

  static BrowserProgramActionApprovalRequest approval() {
    BrowserProgramActionApprovalRequest approved;
    approved.method = "locator.setChecked";
    approved.operationDigest = std::string(64, 'a');
    return approved;
  }

  std::vector<SetCheckedLocatorQuery> queries;
};

TEST_F(SetCheckedGuardBed, ThePreflightAndTheNoOpCheckAskForTheirOwnDeadlineAndDocument) {
  const BrowserPageSetCheckedRequest request{target(), switchBinding().locator, true, true, 1500};
  auto binding = prepareSetCheckedBinding(session(), resolving(locatedSwitch()), request);
  ASSERT_TRUE(binding) << binding.error().code();
  auto forced = switchBinding();
  forced.force = true;
  EXPECT_EQ(*binding, forced);

  auto noOp = verifySetCheckedNoOp(session(), resolving(locatedSwitch()), switchBinding());
  // The switch reads unchecked ("mixed") while the binding asks for checked.
  EXPECT_EQ(noOp, std::unexpected(testing::checkedFailure(GuardKind::checkedStateChangedBeforeDispatch,
                                                          "checked state changed after the no-op preflight")));

  ASSERT_EQ(queries.size(), 2u);
  for (const auto& query : queries) {
    EXPECT_EQ(query.method, "browser.locator.setChecked");
    EXPECT_EQ(query.target, target());
    EXPECT_EQ(query.plan.value, switchBinding().locator);
    EXPECT_EQ(query.deadline, clock_.now() + std::chrono::milliseconds(1500));
  }
  EXPECT_FALSE(queries[0].expectedMainFrame);
  EXPECT_EQ(queries[1].expectedMainFrame, switchBinding().mainFrame);
}

TEST_F(SetCheckedGuardBed, ThePreflightAndTheNoOpCheckPassResolutionFailuresOn) {
  const auto notFound = Failure::locatorResolutionFailed(std::string(kSetCheckedMethod), ResolutionKind::notFound,
                                                         "locator matched no element before timeout",
                                                         target().jsonValue());
  const BrowserPageSetCheckedRequest request{target(), switchBinding().locator, true, false, 1500};
  EXPECT_EQ(prepareSetCheckedBinding(session(), resolving(std::unexpected(notFound)), request),
            std::unexpected(notFound));
  EXPECT_EQ(verifySetCheckedNoOp(session(), resolving(std::unexpected(notFound)), switchBinding()),
            std::unexpected(notFound));
  EXPECT_TRUE(commands().empty());
}

// The first re-check speaks of a stale approval, the second of a target that changed before dispatch, both
// naming the code of what failed, wrappers kept; a cancellation or an uncertain outcome passes unchanged.
TEST_F(SetCheckedGuardBed, RecheckFailuresNameWhatFailedUnlessCancelledOrUncertain) {
  const auto targetJSON = target().jsonValue();
  const auto notFound = Failure::locatorResolutionFailed(std::string(kSetCheckedMethod), ResolutionKind::notFound,
                                                         "gone", targetJSON);
  const auto unknown = Failure::outcomeUnknownAfterDispatch("locator.setChecked", "d", "r", targetJSON);
  const auto releaseFailure = testing::checkedFailure(GuardKind::objectCleanupFailed, "x");
  auto elsewhere = locatedSwitch(BrowserLocatorFrameScope{{{"frame-2", "loader-2", {}, {}, {}, {}, {}, {}}}});
  struct Case {
    const char* name;
    Located resolved;
    std::optional<std::string> code;  // none: the failure comes back as it was
    std::optional<Failure> wrapped;   // the context around the translated failure
  };
  const std::vector<Case> cases = {
      {"not found", std::unexpected(notFound), "browserProgram.locatorResolutionFailed", std::nullopt},
      {"not found, with a cleanup after it",
       std::unexpected(Failure::withCleanupFailure(notFound, "Runtime.releaseObject", releaseFailure)),
       "browserProgram.locatorResolutionFailed", releaseFailure},
      {"found in another frame", elsewhere, "browserProgram.documentChanged", std::nullopt},
      {"cancelled", std::unexpected(Failure::programCancelled()), std::nullopt, std::nullopt},
      {"outcome unknown", std::unexpected(unknown), std::nullopt, std::nullopt},
  };
  const auto deadline = clock_.now() + std::chrono::seconds(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto binding = switchBinding();
    auto first = revalidateSetCheckedTarget(session(), resolving(c.resolved), binding, approval(), deadline);
    auto second = revalidateSetCheckedTargetBeforeBackgroundDispatch(session(), resolving(c.resolved), binding,
                                                                     deadline);
    ASSERT_FALSE(first);
    ASSERT_FALSE(second);
    if (!c.code) {
      EXPECT_EQ(first.error(), c.resolved.error());
      EXPECT_EQ(second.error(), c.resolved.error());
      continue;
    }
    auto stale = Failure::actionApprovalStale("locator.setChecked", std::string(64, 'a'), *c.code, targetJSON);
    auto changed = testing::checkedFailure(GuardKind::targetChangedBeforeDispatch, *c.code);
    if (c.wrapped) {
      stale = Failure::withCleanupFailure(stale, "Runtime.releaseObject", *c.wrapped);
      changed = Failure::withCleanupFailure(changed, "Runtime.releaseObject", *c.wrapped);
    }
    EXPECT_EQ(first.error(), stale);
    EXPECT_EQ(second.error(), changed);
  }
  // The re-checks expect the approved document, by the caller's deadline.
  ASSERT_FALSE(queries.empty());
  EXPECT_EQ(queries.back().expectedMainFrame, switchBinding().mainFrame);
  EXPECT_EQ(queries.back().deadline, deadline);
}

TEST_F(SetCheckedGuardBed, RechecksCompareTheCheckedStateButNotDisabledOrVisible) {
  using StateKind = BrowserPageCheckedControlKind;
  struct Case {
    const char* name;
    BrowserPageCheckedControlBinding approved;
    bool passes;
  };
  const std::vector<Case> cases = {
      {"the same", {StateKind::ariaSwitch, false, "mixed", false, false, true}, true},
      {"disabled and hidden since", {StateKind::ariaSwitch, false, "mixed", false, true, false}, true},
      {"was false", {StateKind::ariaSwitch, false, "false", false, false, true}, false},
      {"was checked", {StateKind::ariaSwitch, true, "mixed", false, false, true}, false},
      {"was another kind", {StateKind::ariaCheckbox, false, "mixed", false, false, true}, false},
      {"was indeterminate", {StateKind::ariaSwitch, false, "mixed", true, false, true}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto binding = switchBinding();
    binding.control = c.approved;
    const auto deadline = clock_.now() + std::chrono::seconds(1);
    auto first = revalidateSetCheckedTarget(session(), resolving(locatedSwitch()), binding, approval(), deadline);
    auto second =
        revalidateSetCheckedTargetBeforeBackgroundDispatch(session(), resolving(locatedSwitch()), binding, deadline);
    EXPECT_EQ(first.has_value(), c.passes);
    EXPECT_EQ(second.has_value(), c.passes);
    if (!c.passes) {
      EXPECT_EQ(first.error().innermostFailure().payloadAs<OperationReasonPayload>().reason,
                "browserProgram.stalePageReference");
      EXPECT_EQ(second.error(), testing::checkedFailure(GuardKind::targetChangedBeforeDispatch,
                                                        "browserProgram.stalePageReference"));
    }
  }
}

TEST(SetCheckedClickFailure, AClickFailureKeepsItsEvidenceFlagsAndContextsUnderTheSameKindName) {
  using ClickKind = BrowserPageClickFailureKind;
  const std::pair<ClickKind, GuardKind> kinds[] = {
      {ClickKind::accessibilityObservationInvalid, GuardKind::accessibilityObservationInvalid},
      {ClickKind::disabled, GuardKind::disabled},
      {ClickKind::notVisibleOrStable, GuardKind::notVisibleOrStable},
      {ClickKind::geometryInvalid, GuardKind::geometryInvalid},
      {ClickKind::noClickablePoint, GuardKind::noClickablePoint},
      {ClickKind::hitTargetMismatch, GuardKind::hitTargetMismatch},
      {ClickKind::objectCleanupFailed, GuardKind::objectCleanupFailed},
      {ClickKind::debuggerCleanupFailed, GuardKind::debuggerCleanupFailed},
  };
  for (const auto& [click, checked] : kinds) {
    SCOPED_TRACE(foundation::caseName(click));
    EXPECT_EQ(setCheckedFailureFromClickFailure(Failure::pageClickFailed(click, "seen", true, false)),
              Failure::pageSetCheckedFailed(checked, "seen", true, false));
  }
  const auto cleanup = Failure::debuggerCommandFailed("Runtime.releaseObject", "1", "gone");
  EXPECT_EQ(setCheckedFailureFromClickFailure(Failure::withCleanupFailure(
                Failure::pageClickFailed(ClickKind::hitTargetMismatch, "covered", false, true), "stage", cleanup)),
            Failure::withCleanupFailure(Failure::pageSetCheckedFailed(GuardKind::hitTargetMismatch, "covered", false,
                                                                      true),
                                        "stage", cleanup));
  EXPECT_EQ(setCheckedFailureFromClickFailure(Failure::programCancelled()), Failure::programCancelled());
  EXPECT_EQ(setCheckedFailureFromClickFailure(cleanup), cleanup);
}

}  // namespace
}  // namespace browser_provider
