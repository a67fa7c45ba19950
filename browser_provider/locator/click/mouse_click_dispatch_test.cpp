// The mouse events of a click and what becomes of each way they can fail, against a scripted connection:
// the answers and orderings a page cannot be made to give.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "browser_provider/locator/click/mouse_click_dispatch.hpp"
#include "browser_provider/locator/click/testing/click_page_bed.hpp"
#include "browser_provider/locator/click/testing/scripted_page_connection.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using Command = testing::ScriptedPageConnection::Command;

const ApprovedClickCall kCall{"browser.locator.click", std::string(64, 'a'),
                              testJSON(R"({"browserInstanceId":"instance","connectionId":"connection","tabId":7})")};

Failure unknown(std::string reason) {
  return Failure::outcomeUnknownAfterDispatch(kCall.method, kCall.operationDigest, std::move(reason), kCall.target);
}

struct DispatchBed : testing::ScriptedClickSession {
  // The type, buttons and clickCount of each event sent, as "type buttons count".
  std::vector<std::string> events() const {
    std::vector<std::string> sent;
    for (const auto& command : connection.commands) {
      sent.push_back(*command.parameters.findString("type") + " " +
                     std::to_string(*command.parameters.find("buttons")->ifInteger()) + " " +
                     std::to_string(*command.parameters.find("clickCount")->ifInteger()));
    }
    return sent;
  }
};

TEST(MouseClickDispatch, SendsThreeEventsForAClickAndFiveForAnyOtherCount) {
  const std::vector<std::string> single{"mouseMoved 0 1", "mousePressed 1 1", "mouseReleased 0 1"};
  const std::vector<std::string> twice{"mouseMoved 0 0", "mousePressed 1 1", "mouseReleased 0 1", "mousePressed 1 2",
                                       "mouseReleased 0 2"};
  struct Case {
    int clickCount;
    std::vector<std::string> events;
    int checks;
  };
  for (const auto& test : {Case{1, single, 2}, Case{2, twice, 3}, Case{3, twice, 3}}) {
    DispatchBed bed;
    int checks = 0;
    std::vector<std::size_t> checkedBefore;
    const ClickBeforeEventCheck check = [&]() -> std::expected<void, Failure> {
      ++checks;
      checkedBefore.push_back(bed.connection.commands.size());
      return {};
    };
    ASSERT_TRUE(dispatchMouseClick(bed.session, kCall, test.clickCount, check, {12.5, 30})) << test.clickCount;
    EXPECT_EQ(bed.events(), test.events) << test.clickCount;
    EXPECT_EQ(checks, test.checks) << test.clickCount;
    // Before the move and before each press, never before a release.
    const std::vector<std::size_t> pressesAt =
        test.clickCount == 1 ? std::vector<std::size_t>{0, 1} : std::vector<std::size_t>{0, 1, 3};
    EXPECT_EQ(checkedBefore, pressesAt) << test.clickCount;
    for (const auto& command : bed.connection.commands) {
      EXPECT_EQ(command.method, "Input.dispatchMouseEvent");
      EXPECT_EQ(command.sessionID, std::nullopt);
      EXPECT_EQ(command.interruptMethods, std::set<std::string>{"Page.javascriptDialogOpening"});
      EXPECT_EQ(command.parameters.ifObject()->size(), 7u);
      EXPECT_EQ(*command.parameters.find("x"), foundation::Json(12.5));
      EXPECT_EQ(*command.parameters.find("y"), foundation::Json(30.0));
      EXPECT_EQ(*command.parameters.findString("button"), "left");
      EXPECT_EQ(*command.parameters.find("modifiers"), foundation::Json(0));
    }
  }
  DispatchBed unchecked;
  EXPECT_TRUE(dispatchMouseClick(unchecked.session, kCall, 1, nullptr, {1, 1}));
  EXPECT_EQ(unchecked.events(), single);
}

TEST(MouseClickDispatch, AnyFailureOnceStartedIsAnUnknownOutcomeNamingItsEvent) {
  const auto cancelled = Failure::programCancelled();
  const auto alreadyUnknown = unknown("broker reply lost");
  const auto brokerContext = [](Failure cause) {
    return Failure::inConnectionBroker(std::move(cause), "connection.call", true);
  };
  struct Case {
    const char* name;
    std::size_t failingEvent;  // 0-based index of the event whose answer is scripted
    testing::ScriptedAnswer answer;
    std::size_t sent;
    Failure expected;
  };
  const std::vector<Case> cases = {
      {"an answer with a key", 1, testJSON(R"({"ok":true})"), 2,
       unknown("mousePressed: browserProgram.zurireviResponseInvalid")},
      {"an answer that is no object", 2, testJSON("[]"), 3,
       unknown("mouseReleased: browserProgram.zurireviResponseInvalid")},
      {"the command fails", 0, std::unexpected(Failure::zurireviAPIError("API_ERROR", "gone")), 1,
       unknown("mouseMoved: browserProgram.debuggerCommandFailed")},
      {"a dialog interrupts the release", 2,
       std::unexpected(Failure::browserCommandInterrupted("debugger.sendCommand", "Page.javascriptDialogOpening")), 3,
       unknown("mouseReleased: browserProgram.browserCommandInterrupted")},
      {"cancelled during the third event", 2, std::unexpected(cancelled), 3, cancelled},
      {"an outcome already unknown", 1, std::unexpected(alreadyUnknown), 2, alreadyUnknown},
      {"contexts stay around the replacement", 1,
       std::unexpected(brokerContext(Failure::browserCommandDeadlineExceeded("connection.call"))), 2,
       brokerContext(unknown("mousePressed: browserProgram.browserCommandDeadlineExceeded"))},
  };
  for (const auto& test : cases) {
    DispatchBed bed;
    bed.connection.answer = [&](const Command&) -> testing::ScriptedAnswer {
      if (bed.connection.commands.size() == test.failingEvent + 1) return test.answer;
      return BrowserProgramJSONValue(foundation::JsonObject{});
    };
    EXPECT_EQ(dispatchMouseClick(bed.session, kCall, 1, nullptr, {5, 5}), std::unexpected(test.expected)) << test.name;
    EXPECT_EQ(bed.connection.commands.size(), test.sent) << test.name;
  }
}

TEST(MouseClickDispatch, AFailedCheckStopsTheSequenceBeforeItsEvent) {
  const auto stale = Failure::stalePageReference("frame-locator-owner-moved");
  struct Case {
    const char* name;
    int failingCheck;  // 1-based
    bool throws;
    std::size_t sent;
    Failure expected;
  };
  const std::vector<Case> cases = {
      {"before the move", 1, false, 0, unknown("mouseMoved: browserProgram.stalePageReference")},
      {"before the first press", 2, false, 1, unknown("mousePressed: browserProgram.stalePageReference")},
      {"before the second press", 3, false, 3, unknown("mousePressed: browserProgram.stalePageReference")},
      {"a check that throws", 2, true, 1, unknown("mousePressed: unexpected input dispatch failure")},
  };
  for (const auto& test : cases) {
    DispatchBed bed;
    int checks = 0;
    const ClickBeforeEventCheck check = [&]() -> std::expected<void, Failure> {
      if (++checks != test.failingCheck) return {};
      if (test.throws) throw std::runtime_error("frame reading broke");
      return std::unexpected(stale);
    };
    EXPECT_EQ(dispatchMouseClick(bed.session, kCall, 2, check, {5, 5}), std::unexpected(test.expected)) << test.name;
    EXPECT_EQ(bed.connection.commands.size(), test.sent) << test.name;
  }
}

class MouseClickDispatchInChromium : public testing::ClickPageBed {
 protected:
  void SetUp() override { open("click_targets.html"); }
  BrowserPageClickPoint pointOf(const std::string& id) {
    auto measuring = session();
    auto quads = readContentQuads(measuring, backendNodeOf("document.getElementById('" + id + "')"));
    auto viewport = readCSSViewportSize(measuring);
    auto point = quads && viewport ? clickablePointInViewport(*quads, *viewport)
                                   : std::unexpected(quads ? viewport.error() : quads.error());
    EXPECT_TRUE(point) << id;
    return point.value_or(BrowserPageClickPoint{});
  }
  std::string eventsOf(const std::string& id) {
    const auto events = evaluate("document.getElementById('" + id + "').dataset.events || ''");
    return events.ifString() != nullptr ? *events.ifString() : "<none>";
  }
};

TEST_F(MouseClickDispatchInChromium, AClickAndADoubleClickReachTheButtonAsThePageSeesThem) {
  struct Case {
    int clickCount;
    std::string events;
  };
  for (const auto& test : {Case{1, "mousedown:1 mouseup:1 click:1"},
                           Case{2, "mousedown:1 mouseup:1 click:1 mousedown:2 mouseup:2 click:2 dblclick:2"}}) {
    evaluate("delete document.getElementById('plain').dataset.events");
    const auto point = pointOf("plain");
    auto clicking = session();
    EXPECT_TRUE(dispatchMouseClick(clicking, kCall, test.clickCount, nullptr, point)) << test.clickCount;
    EXPECT_EQ(eventsOf("plain"), test.events) << test.clickCount;
  }
}

TEST_F(MouseClickDispatchInChromium, ADialogOpenedByTheClickLeavesTheOutcomeUnknown) {
  const auto point = pointOf("alerting");
  // Page events on, as the tab's dialog observer has them: the open dialog then waits for an answer.
  auto enabling = session();
  ASSERT_TRUE(enabling.sendCommand("Page.enable", foundation::JsonObject{}));
  auto clicking = session(std::chrono::seconds(3));
  const auto clicked = dispatchMouseClick(clicking, kCall, 1, nullptr, point);
  ASSERT_FALSE(clicked);
  const auto& failure = clicked.error().innermostFailure();
  ASSERT_EQ(failure.kind(), Failure::Case::outcomeUnknownAfterDispatch) << failure.code();
  const auto& outcome = failure.payloadAs<OperationReasonPayload>();
  EXPECT_EQ(outcome.method, kCall.method);
  EXPECT_EQ(outcome.operationDigest, kCall.operationDigest);
  EXPECT_EQ(outcome.target, kCall.target);
  // The page's click handler runs on the release, and its dialog holds the release's answer: the dialog
  // event ends the command where a broker carries it, the session's deadline ends it on this bed.
  EXPECT_TRUE(outcome.reason.starts_with("mouseReleased: ")) << outcome.reason;

  auto dismissing = session();
  ASSERT_TRUE(dismissing.sendCommand("Page.handleJavaScriptDialog", foundation::JsonObject{{"accept", true}}));
  EXPECT_EQ(eventsOf("alerting"), "mousedown:1 mouseup:1 click:1");
}

}  // namespace
}  // namespace browser_provider
