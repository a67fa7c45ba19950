// The pointer clicker in chromium on the pointer click page: clicks of each button and double clicks that
// land as trusted events, a document replaced after the approval, the navigations a click starts, and,
// through a scripted connection in front of the browser, the answers no page gives.
#include "browser_provider/page_operations/pointer_click/page_pointer_clicker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <thread>

#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"
#include "browser_provider/page_operations/pointer_input/testing/forwarding_page_connection.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/eventually.hpp"

namespace browser_provider {
namespace {

using foundation::testing::kWaitLimit;
using Failure = BrowserProgramFailure;
using Answer = testing::ScriptedPageCommands::Answer;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

std::string reasonOf(const Failure& failure) {
  const auto& innermost = failure.innermostFailure();
  if (innermost.kind() == Failure::Case::actionApprovalStale ||
      innermost.kind() == Failure::Case::outcomeUnknownAfterDispatch) {
    return innermost.payloadAs<OperationReasonPayload>().reason;
  }
  if (innermost.kind() == Failure::Case::workerProtocolViolation) return innermost.payloadAs<std::string>();
  return failure.code();
}

// The browser, but ending an event subscription fails.
class FailingUnsubscription final : public testing::ForwardingPageConnection {
 public:
  using ForwardingPageConnection::ForwardingPageConnection;
  std::expected<void, Failure> unsubscribeDebuggerEvents(const std::string&, TimePoint) override {
    return std::unexpected(Failure::bridgeDisconnected());
  }
};

class PagePointerClicker : public testing::LocatorFramePageBed {
 protected:
  void SetUp() override { openPage("pointer_click.html"); }

  BrowserPageMainFrame currentDocument() {
    auto read = run([](CorvaneZurireviDebuggerPageSession& s) { return fetchFrameTree(s); });
    EXPECT_TRUE(read) << (read ? "" : read.error().code());
    return read.value_or(BrowserPageMainFrame{});
  }
  // The approval of a click at `point` on the document the tab shows now.
  ProducedPointerClick approvedClick(BrowserPageScrollPoint point, std::int64_t clickCount = 1,
                                     BrowserPagePointerButton button = BrowserPagePointerButton::left,
                                     std::int64_t modifiers = 0) {
    const BrowserPagePointerClickRequest request{target(), point, button, modifiers, clickCount};
    const BrowserPagePointerClickBinding binding{target(), currentDocument(), point, button, modifiers, clickCount};
    auto approval = BrowserProgramActionApprovalRequest::makePointerClick(binding, Json(JsonObject{{"x", point.x}}),
                                                                          "subcall-1");
    EXPECT_TRUE(approval);
    return {request, approval.value_or(BrowserProgramActionApprovalRequest{})};
  }
  std::expected<BrowserProgramJSONValue, Failure> click(const ProducedPointerClick& produced,
                                                        PageSessionConnection* connection = nullptr) {
    return CorvaneZurireviPagePointerClicker::clickPoint(
        connection != nullptr ? *connection : *chromium_, clock_, target(), *invocation_, {},
        [&](CorvaneZurireviDebuggerPageSession&) -> std::expected<ProducedPointerClick, Failure> { return produced; });
  }
  std::string pointerLog() {
    const auto log = evaluateInPage("window.pointerLog.join(' ')");
    return log.ifString() != nullptr ? *log.ifString() : "<no log>";
  }
  std::size_t mouseEvents() const { return sentCount("Input.dispatchMouseEvent"); }
  // An inspection of the tab recorded in the invocation, as a program's earlier call leaves one.
  void recordInspection(const BrowserPageMainFrame& document) {
    ASSERT_TRUE(invocation_->registerPageSnapshot(target(), document.frameID, document.loaderID, document.url,
                                                  {page_state_testing::revisionCandidate("counter")}, false));
  }
  bool inspectionKept() const { return invocation_->revisions().contains(target()); }

  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
};

TEST_F(PagePointerClicker, ClicksOfEachButtonAndDoubleClicksLandAsTrustedEvents) {
  using Button = BrowserPagePointerButton;
  struct Case {
    Button button;
    std::int64_t clickCount;
    std::int64_t modifiers;
    std::string log;
    JsonArray events;
  };
  const JsonArray once{"mouseMoved", "mousePressed", "mouseReleased"};
  const Case cases[] = {
      {Button::left, 1, 0, "mousedown:0:1:true:false mouseup:0:1:true:false click:0:1:true:false", once},
      {Button::right, 1, 8, "mousedown:2:1:true:true mouseup:2:1:true:true auxclick:2:1:true:true", once},
      {Button::middle, 1, 0, "mousedown:1:1:true:false mouseup:1:1:true:false auxclick:1:1:true:false", once},
      {Button::left, 2, 0,
       "mousedown:0:1:true:false mouseup:0:1:true:false click:0:1:true:false mousedown:0:2:true:false "
       "mouseup:0:2:true:false click:0:2:true:false dblclick:0:2:true:false",
       {"mouseMoved", "mousePressed", "mouseReleased", "mousePressed", "mouseReleased"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    (void)evaluateInPage("window.pointerLog = []");
    const auto source = currentDocument();
    recordInspection(source);
    auto clicked = click(approvedClick({100, 40}, c.clickCount, c.button, c.modifiers));
    ASSERT_TRUE(clicked) << clicked.error().code() << " " << reasonOf(clicked.error());
    // What the program read of the page before the click no longer resolves.
    EXPECT_FALSE(inspectionKept());
    EXPECT_EQ(pointerLog(), c.log);
    EXPECT_EQ(*clicked->findString("operation"), c.clickCount == 2 ? "doubleClickPoint" : "clickPoint");
    const Json& input = *clicked->find("input");
    EXPECT_EQ(*input.find("events"), Json(c.events));
    EXPECT_EQ(*input.findString("button"), std::string(foundation::caseName(c.button)));
    EXPECT_EQ(*input.find("modifiers"), Json(c.modifiers));
    EXPECT_EQ(*input.findString("tabActivation"), "notDispatched");
    EXPECT_EQ(*clicked->find("navigation"),
              Json(JsonObject{{"kind", "none"}, {"completionObserved", true}, {"triggeringEvent", nullptr}}));
    EXPECT_EQ(*clicked->find("uncertainty"), Json(JsonArray{}));
    EXPECT_EQ(*clicked->find("sourceDocument"), source.jsonValue());
    EXPECT_EQ(*clicked->find("currentDocument"), source.jsonValue());
    EXPECT_EQ(*clicked->find("point"), Json(JsonObject{{"x", 100.0}, {"y", 40.0}}));
    EXPECT_EQ(*clicked->find("target"), target().jsonValue());
  }
}

TEST_F(PagePointerClicker, AnApprovalOfAReplacedDocumentIsStaleAndSendsNoInput) {
  const auto produced = approvedClick({100, 40});
  const auto before = currentDocument();
  (void)evaluateInPage("location.reload(), 0");
  (void)foundation::testing::eventually([&] { return !(currentDocument() == before); }, kWaitLimit,
                                        std::chrono::milliseconds(50));
  ASSERT_NE(currentDocument().loaderID, before.loaderID);
  recordInspection(currentDocument());
  auto clicked = click(produced);
  ASSERT_FALSE(clicked);
  EXPECT_EQ(clicked.error().kind(), Failure::Case::actionApprovalStale);
  EXPECT_EQ(reasonOf(clicked.error()), "page-document-changed-before-pointer-click");
  EXPECT_EQ(clicked.error().payloadAs<OperationReasonPayload>().method, "browser.page.clickPoint");
  EXPECT_EQ(mouseEvents(), 0U);
  EXPECT_EQ(pointerLog(), "");
  EXPECT_TRUE(inspectionKept());
}

TEST_F(PagePointerClicker, TheNavigationAClickStartsIsObserved) {
  struct Case {
    BrowserPageScrollPoint point;
    std::string kind;
    bool completed;
    std::vector<std::string> triggers;
    std::string currentURLEnd;
  };
  const Case cases[] = {
      {{100, 160}, "sameDocument", true, {"Page.navigatedWithinDocument"}, "pointer_click.html#section"},
      {{100, 100}, "newDocument", true, {"Page.domContentEventFired", "Page.loadEventFired"}, "done.html?from=pointer-click"},
      // The answer takes six seconds: the navigation is reported, its completion not.
      {{100, 220}, "newDocument", false, {"Page.frameStartedLoading", "Page.frameNavigated"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind + (c.completed ? "" : " unfinished"));
    openPage("pointer_click.html");
    auto clicked = click(approvedClick(c.point));
    ASSERT_TRUE(clicked) << clicked.error().code() << " " << reasonOf(clicked.error());
    const Json& navigation = *clicked->find("navigation");
    SCOPED_TRACE(foundation::writeJson(*clicked).value_or(""));
    EXPECT_EQ(*navigation.findString("kind"), c.kind);
    EXPECT_EQ(*navigation.find("completionObserved"), Json(c.completed));
    ASSERT_NE(navigation.findString("triggeringEvent"), nullptr);
    EXPECT_NE(std::ranges::find(c.triggers, *navigation.findString("triggeringEvent")), c.triggers.end());
    EXPECT_EQ(*clicked->find("uncertainty"),
              Json(c.completed ? JsonArray{} : JsonArray{"page-load-completion-not-observed"}));
    EXPECT_TRUE(clicked->find("currentDocument")->findString("url")->ends_with(c.currentURLEnd));
  }
}

TEST_F(PagePointerClicker, FailuresAroundTheMouseEventsAreMappedByHowFarInputGot) {
  const auto source = currentDocument();
  const Json otherDocument(JsonObject{
      {"frameTree", JsonObject{{"frame", JsonObject{{"id", source.frameID}, {"loaderId", "other-loader"},
                                                    {"url", source.url}}}}}});
  const auto isMouse = [](const testing::ScriptedPageCommand& command, std::string_view type) {
    const auto* sent = command.parameters.findString("type");
    return command.method == "Input.dispatchMouseEvent" && sent != nullptr && *sent == type;
  };
  struct Case {
    std::string name;
    // Answers the command with the given number of the commands of its method sent so far, or passes it on.
    std::function<std::optional<Answer>(const testing::ScriptedPageCommand&, std::size_t)> script;
    Failure::Case kind;
    std::string reason;
    std::size_t mouseEvents;
    std::string log;
  };
  const std::string pressed = "mousedown:0:1:true:false";
  const Case cases[] = {
      {"Page.enable answered with members",
       [](const auto& command, std::size_t) {
         return command.method == "Page.enable" ? std::optional(Answer(Json(JsonObject{{"x", 1}}))) : std::nullopt;
       },
       Failure::Case::zurireviResponseInvalid, "browserProgram.zurireviResponseInvalid", 0, ""},
      {"document replaced while subscribing",
       [&](const auto& command, std::size_t sent) {
         return command.method == "Page.getFrameTree" && sent == 2 ? std::optional(Answer(otherDocument)) : std::nullopt;
       },
       Failure::Case::actionApprovalStale, "page-document-changed-before-click-dispatch", 0, ""},
      {"press interrupted by a dialog",
       [&](const auto& command, std::size_t) {
         return isMouse(command, "mousePressed")
                    ? std::optional(Answer(std::unexpected(
                          Failure::browserCommandInterrupted("debugger.sendCommand", "Page.javascriptDialogOpening"))))
                    : std::nullopt;
       },
       Failure::Case::outcomeUnknownAfterDispatch, "mousePressed: browserProgram.browserCommandInterrupted", 2, ""},
      {"release answered with members",
       [&](const auto& command, std::size_t) {
         return isMouse(command, "mouseReleased") ? std::optional(Answer(Json(JsonObject{{"x", 1}}))) : std::nullopt;
       },
       Failure::Case::outcomeUnknownAfterDispatch, "mouseReleased: browserProgram.zurireviResponseInvalid", 3, pressed},
      {"cancelled during the release",
       [&](const auto& command, std::size_t) {
         return isMouse(command, "mouseReleased") ? std::optional(Answer(std::unexpected(Failure::programCancelled())))
                                                  : std::nullopt;
       },
       Failure::Case::programCancelled, "browserProgram.programCancelled", 3, pressed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    openPage("pointer_click.html");
    std::map<std::string, std::size_t> sent;
    // A command answered here never reaches the page.
    auto scripted = this->scripted([&](const testing::ScriptedPageCommand& command) -> std::optional<Answer> {
      return c.script(command, ++sent[command.method]);
    });
    auto clicked = click(approvedClick({100, 40}), &scripted);
    ASSERT_FALSE(clicked);
    EXPECT_EQ(clicked.error().innermostFailure().kind(), c.kind);
    EXPECT_EQ(reasonOf(clicked.error()), c.reason);
    EXPECT_EQ(std::ranges::count(scripted.methods(), "Input.dispatchMouseEvent"), static_cast<long>(c.mouseEvents));
    EXPECT_EQ(pointerLog(), c.log);
  }
}

TEST_F(PagePointerClicker, ADocumentReplacedAfterTheWatchEndedIsReportedAsChanged) {
  const auto source = currentDocument();
  std::size_t reads = 0;
  auto scripted = this->scripted([&](const testing::ScriptedPageCommand& command) -> std::optional<Answer> {
    if (command.method != "Page.getFrameTree" || ++reads < 3) return std::nullopt;
    return Answer(Json(JsonObject{{"frameTree", JsonObject{{"frame", JsonObject{{"id", source.frameID},
                                                                                {"loaderId", "later-loader"},
                                                                                {"url", source.url}}}}}}));
  });
  auto clicked = click(approvedClick({100, 40}), &scripted);
  ASSERT_TRUE(clicked) << clicked.error().code();
  EXPECT_EQ(*clicked->find("navigation"),
            Json(JsonObject{{"kind", "documentChanged"}, {"completionObserved", false}, {"triggeringEvent", nullptr}}));
  EXPECT_EQ(*clicked->find("currentDocument")->findString("loaderId"), "later-loader");
  EXPECT_EQ(*clicked->find("uncertainty"), Json(JsonArray{"page-load-completion-not-observed"}));
}

TEST_F(PagePointerClicker, ABindingThatIsNotExactlyTheRequestSendsNothing) {
  auto produced = approvedClick({100, 40});
  produced.request.point.x = 100.5;
  const auto readsBefore = sentCount("Page.getFrameTree");
  auto clicked = click(produced);
  ASSERT_FALSE(clicked);
  EXPECT_EQ(reasonOf(clicked.error()), "derived pointer click binding invalid");
  EXPECT_EQ(mouseEvents(), 0U);
  EXPECT_EQ(sentCount("Page.getFrameTree"), readsBefore);
}

}  // namespace
}  // namespace browser_provider

namespace browser_provider {
namespace {

TEST_F(PagePointerClicker, AnEventSubscriptionThatWillNotEndIsReportedWithoutHidingWhatCameFirst) {
  // After a click that landed: the click may have happened, so its outcome is unknown.
  FailingUnsubscription failing(*chromium_);
  auto clicked = click(approvedClick({100, 40}), &failing);
  ASSERT_FALSE(clicked);
  EXPECT_EQ(clicked.error().kind(), Failure::Case::contextualFailure);
  EXPECT_EQ(reasonOf(clicked.error()), "debugger event unsubscribe: browserProgram.bridgeDisconnected");
  EXPECT_EQ(pointerLog(), "mousedown:0:1:true:false mouseup:0:1:true:false click:0:1:true:false");
  // After a click that failed before its input: that failure stays the cause.
  auto answered = scripted([](const testing::ScriptedPageCommand& command) -> std::optional<Answer> {
    if (command.method != "Page.enable") return std::nullopt;
    return Answer(Json(JsonObject{{"x", 1}}));
  });
  FailingUnsubscription failingToo(answered);
  auto refused = click(approvedClick({100, 40}), &failingToo);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), Failure::Case::contextualFailure);
  EXPECT_EQ(refused.error().code(), "browserProgram.zurireviResponseInvalid");
  const auto details = foundation::writeJson(refused.error().detailsJSON()).value_or("");
  EXPECT_NE(details.find("debuggerEventUnsubscribe"), std::string::npos) << details;
}

}  // namespace
}  // namespace browser_provider
