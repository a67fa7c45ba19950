// An approved setChecked carried out in chromium on the checked controls page: the click lands once, waits
// for a control that is briefly disabled, gives up at the deadline, refuses a control that changed on its
// own, and a click the page undoes is reported as such. An approved no-op sends no input.
#include "browser_provider/locator/checked_controls/set_checked_execution.hpp"

#include <gtest/gtest.h>

#include "browser_provider/locator/checked_controls/testing/checked_control_page_bed.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/prepared_sessions/runner/session_clock_pause.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using SetCheckedRunFailure = BrowserProgramFailure;
using SetCheckedRunKind = BrowserPageSetCheckedFailureKind;

class SetCheckedExecutionBed : public testing::CheckedControlPageBed {
 protected:
  BrowserPageSetCheckedRequest request(const std::string& selector, bool checked, std::int64_t timeout = 2000,
                                       const std::vector<std::string>& frames = {}) const {
    return {target(), testing::cssPlan(selector, frames), checked, false, timeout};
  }

  BrowserPageSetCheckedBinding approvedBinding(const BrowserPageSetCheckedRequest& wanted) {
    auto binding = prepareSetCheckedApproval(*chromium_, clock_, resolver(), wanted);
    EXPECT_TRUE(binding) << (binding ? "" : binding.error().code());
    return binding.value_or(BrowserPageSetCheckedBinding{});
  }

  static BrowserProgramActionApprovalRequest approvalOf(const BrowserPageSetCheckedBinding& binding) {
    const Json arguments =
        JsonObject{{"target", binding.target.jsonValue()}, {"locator", binding.locator}, {"checked", binding.checked}};
    auto approval = BrowserProgramActionApprovalRequest::makeSetChecked(binding, arguments, "subcall-1");
    EXPECT_TRUE(approval) << (approval ? "" : approval.error().code());
    return approval.value_or(BrowserProgramActionApprovalRequest{});
  }

  std::expected<BrowserProgramJSONValue, SetCheckedRunFailure> execute(const BrowserPageSetCheckedRequest& wanted) {
    const auto binding = approvedBinding(wanted);
    return executeLocatorSetChecked(*chromium_, clock_, resolver(), wanted, approvalOf(binding), *invocation_);
  }

  Json checkedIn(const std::string& id) { return evaluateInPage("document.getElementById('" + id + "').checked"); }

  std::size_t mouseEvents() const { return sentCount("Input.dispatchMouseEvent"); }

  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
};

TEST_F(SetCheckedExecutionBed, ChecksAnUncheckedBoxWithOneClickAndReportsIt) {
  const auto events = mouseEvents();
  auto result = execute(request("#news", true));
  ASSERT_TRUE(result) << result.error().code();
  EXPECT_EQ(checkedIn("news"), Json(true));
  EXPECT_EQ(mouseEvents() - events, 3U);
  EXPECT_EQ(*result->find("performed"), Json(true));
  EXPECT_EQ(*result->find("referencesInvalidated"), Json(true));
  EXPECT_EQ(*result->find("input")->find("events"), Json(JsonArray{"mouseMoved", "mousePressed", "mouseReleased"}));
  EXPECT_EQ(*result->find("input")->find("clickCount"), Json(1));
  const auto& control = *result->find("control");
  EXPECT_EQ(control, Json(JsonObject{{"kind", "nativeCheckbox"},
                                     {"previousChecked", false},
                                     {"checked", true},
                                     {"rawChecked", "true"},
                                     {"nativeIndeterminate", false}}));
  ASSERT_NE(result->find("point")->find("x"), nullptr);
  ASSERT_NE(result->find("point")->find("x")->ifNumber(), nullptr);
  EXPECT_GT(*result->find("point")->find("x")->ifNumber(), 0.0);
  EXPECT_GE(*result->find("elapsedMilliseconds")->ifInteger(), 0);
}

TEST_F(SetCheckedExecutionBed, UnchecksABoxInASameSiteAndACrossSiteFrame) {
  for (const char* frame : {"#same", "#cross"}) {
    SCOPED_TRACE(frame);
    auto result = execute(request("#frame-box", false, 2000, {frame}));
    ASSERT_TRUE(result) << result.error().code();
    EXPECT_EQ(*result->find("control")->find("checked"), Json(false));
    EXPECT_EQ(evaluateIn({frame}, "document.getElementById('frame-box').checked"), Json(false));
  }
}

TEST_F(SetCheckedExecutionBed, ConfirmsAnApprovedNoOpWithoutInput) {
  const auto binding = approvedBinding(request("#agree", true));
  const auto events = mouseEvents();
  auto result = confirmLocatorSetCheckedNoOp(*chromium_, clock_, resolver(), binding);
  ASSERT_TRUE(result) << result.error().code();
  EXPECT_EQ(mouseEvents(), events);
  EXPECT_EQ(*result->find("performed"), Json(false));
  EXPECT_EQ(*result->find("point"), Json());
  EXPECT_EQ(*result->find("input")->find("events"), Json(JsonArray{}));
  EXPECT_EQ(*result->find("input")->find("clickCount"), Json(0));
  EXPECT_EQ(*result->find("referencesInvalidated"), Json(false));
  EXPECT_EQ(*result->find("elapsedMilliseconds"), Json(0));
  // Unchecked by the page since the approval: the no-op no longer holds.
  evaluateInPage("document.getElementById('agree').checked = false");
  auto changed = confirmLocatorSetCheckedNoOp(*chromium_, clock_, resolver(), binding);
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error().innermostFailure().payloadAs<SetCheckedFailurePayload>().kind,
            SetCheckedRunKind::checkedStateChangedBeforeDispatch);
}

TEST_F(SetCheckedExecutionBed, WaitsForABrieflyDisabledBoxAndClicksItOnce) {
  const auto wanted = request("#late", true);
  const auto binding = approvedBinding(wanted);
  evaluateInPage("setTimeout(() => { document.getElementById('late').disabled = false; }, 250); true");
  const auto events = mouseEvents();
  const auto start = clock_.now();
  auto result = executeLocatorSetChecked(*chromium_, clock_, resolver(), wanted, approvalOf(binding), *invocation_);
  ASSERT_TRUE(result) << result.error().code();
  EXPECT_GE(clock_.now() - start, std::chrono::milliseconds(250));
  EXPECT_EQ(mouseEvents() - events, 3U);
  EXPECT_EQ(checkedIn("late"), Json(true));
}

TEST_F(SetCheckedExecutionBed, EndsTheWaitAtTheDeadlineOrWhenTheControlChangesOnItsOwn) {
  {
    SCOPED_TRACE("still disabled at the deadline");
    const auto events = mouseEvents();
    auto result = execute(request("#late", true, 300));
    ASSERT_FALSE(result);
    const auto& failure = result.error().innermostFailure();
    ASSERT_EQ(failure.kind(), SetCheckedRunFailure::Case::pageSetCheckedFailed) << failure.code();
    const auto& payload = failure.payloadAs<SetCheckedFailurePayload>();
    EXPECT_EQ(payload.kind, SetCheckedRunKind::actionabilityTimedOut);
    EXPECT_TRUE(payload.evidence.starts_with("same-locator actionability timeout"));
    EXPECT_TRUE(payload.evidence.ends_with("last=browserProgram.pageClickFailed")) << payload.evidence;
    EXPECT_FALSE(payload.inputDispatched);
    EXPECT_EQ(mouseEvents(), events);
  }
  {
    SCOPED_TRACE("checked by the page while disabled");
    const auto wanted = request("#late", true);
    const auto binding = approvedBinding(wanted);
    // The box is checked once an attempt was refused and the retry paused, so between two attempts: a timer
    // of the page's can fire before the first guard on a loaded machine, which is another guard's failure.
    bool retryPaused = false;
    bool checkedByThePage = false;
    const ClickPause pause = [&](foundation::Clock::Duration duration) {
      retryPaused = true;
      pauseOnClock(clock_, duration);
    };
    const SetCheckedLocatorResolver checkingBetweenAttempts =
        [&, locate = resolver()](CorvaneZurireviDebuggerPageSession& session, const SetCheckedLocatorQuery& query) {
          if (retryPaused && !checkedByThePage) {
            checkedByThePage = true;
            auto checked = session.sendCommand(
                "Runtime.evaluate", JsonObject{{"expression", "document.getElementById('late').checked = true"}});
            EXPECT_TRUE(checked) << (checked ? "" : checked.error().code());
          }
          return locate(session, query);
        };
    auto result = executeLocatorSetChecked(*chromium_, clock_, checkingBetweenAttempts, wanted, approvalOf(binding),
                                           *invocation_, pause);
    EXPECT_TRUE(checkedByThePage);
    ASSERT_FALSE(result);
    const auto& failure = result.error().innermostFailure();
    ASSERT_EQ(failure.kind(), SetCheckedRunFailure::Case::actionApprovalStale) << failure.code();
    EXPECT_EQ(failure.payloadAs<OperationReasonPayload>().reason, "locator-state-changed-before-input");
  }
}

TEST_F(SetCheckedExecutionBed, WaitsForACoveredBoxUnlessForcedWhichClicksAtOnce) {
  evaluateInPage(
      "const r = document.getElementById('news').getBoundingClientRect(); const c = document.createElement('div');"
      "Object.assign(c.style, {position: 'fixed', left: (r.left - 4) + 'px', top: (r.top - 4) + 'px',"
      "width: (r.width + 8) + 'px', height: (r.height + 8) + 'px', zIndex: 10, background: 'white'});"
      "document.body.appendChild(c); true");
  const auto events = mouseEvents();
  auto waited = execute(request("#news", true, 300));
  ASSERT_FALSE(waited);
  const auto& timedOut = waited.error().innermostFailure();
  ASSERT_EQ(timedOut.kind(), SetCheckedRunFailure::Case::pageSetCheckedFailed) << timedOut.code();
  EXPECT_EQ(timedOut.payloadAs<SetCheckedFailurePayload>().kind, SetCheckedRunKind::actionabilityTimedOut);
  EXPECT_EQ(mouseEvents(), events);
  // Forced, the hit test is skipped: the cover takes the click, which the verification then reports.
  auto forcedRequest = request("#news", true, 300);
  forcedRequest.force = true;
  auto forced = execute(forcedRequest);
  ASSERT_FALSE(forced);
  EXPECT_EQ(forced.error(), SetCheckedRunFailure::pageSetCheckedFailed(
                                SetCheckedRunKind::checkedStateVerificationFailed,
                                "one click did not produce the requested checked state", true, true));
  EXPECT_EQ(mouseEvents() - events, 3U);
}

TEST_F(SetCheckedExecutionBed, ReportsAClickThePageUndid) {
  evaluateInPage("document.getElementById('news').addEventListener('click', (e) => e.preventDefault()); true");
  auto result = execute(request("#news", true));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), SetCheckedRunFailure::pageSetCheckedFailed(
                                SetCheckedRunKind::checkedStateVerificationFailed,
                                "one click did not produce the requested checked state", true, true));
  EXPECT_EQ(checkedIn("news"), Json(false));
}

TEST_F(SetCheckedExecutionBed, RefusesAnApprovalOfAnotherRequestBeforeTouchingThePage) {
  const auto wanted = request("#news", true);
  const auto binding = approvedBinding(wanted);
  const auto approval = approvalOf(binding);
  struct Case {
    const char* name;
    BrowserPageSetCheckedRequest request;
  };
  auto longer = wanted;
  longer.timeoutMilliseconds += 1;
  auto forced = wanted;
  forced.force = true;
  auto otherTab = wanted;
  otherTab.target.tabID += 1;
  auto otherPlan = wanted;
  otherPlan.locator = testing::cssPlan("#agree");
  for (const auto& c : {Case{"time-out 1 ms longer", longer}, Case{"forced", forced}, Case{"another tab", otherTab},
                        Case{"another plan", otherPlan}}) {
    SCOPED_TRACE(c.name);
    auto noted = scripted([](const auto&) { return std::optional<testing::ScriptedPageCommands::Answer>(); });
    auto result = executeLocatorSetChecked(noted, clock_, resolver(), c.request, approval, *invocation_);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), SetCheckedRunFailure::workerProtocolViolation(
                                  "locator.setChecked approved binding does not match request"));
    EXPECT_TRUE(noted.commands.empty());
  }
  EXPECT_EQ(checkedIn("news"), Json(false));
}

}  // namespace
}  // namespace browser_provider
