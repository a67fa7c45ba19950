// Key presses on the key press page in chromium, through the two page sessions the dispatch runs: the
// keys reach the focused element or the one focused first, a form submits on Enter, and a target that
// changed after approval or right before input gets no key at all.
#include "browser_provider/page_operations/key_press/key_press_operation.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "browser_provider/element_actions/semantic_revalidation/press_accessibility_element.hpp"
#include "browser_provider/locator/element_objects/testing/element_object_page_bed.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"
#include "foundation/testing/eventually.hpp"

namespace browser_provider {
namespace {

using foundation::testing::kWaitLimit;
using foundation::Json;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;
using Session = CorvaneZurireviDebuggerPageSession;
using Key = BrowserPagePressKey;
using Resolution = BrowserPageActionElementResolutionKind;

class KeyPressBed : public testing::ElementObjectPageBed {
 protected:
  void SetUp() override { openPage("key_press.html"); }

  // The element `selector` selects, in the frame `frames` reach, as a snapshot or a locator binds it.
  BrowserPageActionElementBinding elementOf(const std::string& selector,
                                            Resolution kind = Resolution::snapshotReference,
                                            const std::vector<std::string>& frames = {}) {
    auto element = run([&](Session& s) { return bindElement(s, frames, selector, parsePressAXNodes, kind); });
    EXPECT_TRUE(element) << selector << ": " << element.error().code();
    return element.value_or(BrowserPageActionElementBinding{});
  }

  BrowserPagePressBinding atFocus(Key key, std::vector<BrowserPagePressModifier> modifiers = {}) {
    auto mainFrame = run([](Session& s) { return fetchFrameTree(s); });
    EXPECT_TRUE(mainFrame);
    return {target(), BrowserPagePressCurrentFocusBinding{mainFrame.value_or(BrowserPageMainFrame{})}, key,
            std::move(modifiers)};
  }

  static BrowserProgramActionApprovalRequest approval(const BrowserPagePressBinding& press) {
    BrowserProgramActionApprovalRequest request;
    request.method = "browser.page.press";
    request.programSubcallID = "subcall-1";
    request.target = press.target;
    request.binding = std::make_shared<const BrowserPagePressBinding>(press);
    request.operationDigest = std::string(64, 'd');
    return request;
  }

  std::expected<BrowserProgramJSONValue, Failure> press(const BrowserPagePressBinding& binding,
                                                        PageSessionConnection* connection = nullptr) {
    return performKeyPress(connection != nullptr ? *connection : *chromium_, clock_, binding, approval(binding),
                           *invocation_);
  }

  Json received() { return evaluateInPage("JSON.stringify(window.received)"); }
  std::string activeElement() {
    const auto id = evaluateInPage("document.activeElement.id");
    return id.ifString() != nullptr ? *id.ifString() : "";
  }
  std::size_t keyDownsReceived() {
    const auto count = evaluateInPage("window.received.filter((entry) => entry.type === 'keydown').length");
    return count.ifInteger() != nullptr ? static_cast<std::size_t>(*count.ifInteger()) : 99;
  }

  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
};

std::string staleReason(const std::expected<BrowserProgramJSONValue, Failure>& outcome) {
  if (outcome) return "<pressed>";
  const auto& innermost = outcome.error().innermostFailure();
  if (innermost.kind() != Failure::Case::actionApprovalStale) return innermost.code();
  return innermost.payloadAs<OperationReasonPayload>().reason;
}

TEST_F(KeyPressBed, EnterAtTheFocusSubmitsTheFormWithItsValue) {
  evaluateInPage("document.getElementById('query').focus(); true");
  auto pressed = press(atFocus(Key::enter));
  ASSERT_TRUE(pressed) << pressed.error().code();
  EXPECT_EQ(*pressed->find("pressTarget"), testJSON(R"({"kind": "currentFocus"})"));
  EXPECT_EQ(*pressed->find("input")->find("tabActivation"), Json("notDispatched"));
  EXPECT_EQ(sentCount("DOM.focus"), 0U);
  EXPECT_TRUE(foundation::testing::eventually([&] {
    return std::ranges::any_of(pages_->requests(),
                               [](const auto& request) { return request.target == "/pages/done.html?query=kettle"; });
  }, kWaitLimit, std::chrono::milliseconds(100)))
      << "the form was not submitted";
}

TEST_F(KeyPressBed, ShiftTabFromAnElementMovesTheFocusBackwards) {
  auto pressed = press({target(), elementOf("#second"), Key::tab, {BrowserPagePressModifier::shift}});
  ASSERT_TRUE(pressed) << pressed.error().code();
  EXPECT_EQ(activeElement(), "first");
  EXPECT_EQ(received(), Json(R"([{"type":"keydown","key":"Shift","code":"ShiftLeft","shift":true,"target":"second"},)"
                             R"({"type":"keydown","key":"Tab","code":"Tab","shift":true,"target":"second"}])"));
  EXPECT_EQ(pressed->find("input")->find("events")->ifArray()->size(), 4U);
  EXPECT_EQ(*pressed->find("input")->find("focus"), Json("DOM.focus"));
}

TEST_F(KeyPressBed, AnOptionInsideTheFocusedListboxCountsAsFocused) {
  // Focus rests on the option inside the bound listbox, as a composite widget keeps it.
  const auto listbox = elementOf("#listbox");
  evaluateInPage("document.getElementById('listbox').addEventListener('focus', () => "
                 "document.getElementById('red').focus()); true");
  auto pressed = press({target(), listbox, Key::arrowDown, {}});
  ASSERT_TRUE(pressed) << pressed.error().code();
  EXPECT_EQ(received(),
            Json(R"([{"type":"keydown","key":"ArrowDown","code":"ArrowDown","shift":false,"target":"red"}])"));
}

TEST_F(KeyPressBed, KeysReachAnElementInAFrameOfTheSameSiteAndOfAnother) {
  openPage("fill_controls.html");
  for (const char* frame : {"#same", "#cross"}) {
    SCOPED_TRACE(frame);
    auto pressed = press({target(), elementOf("#frame-notes", Resolution::snapshotReference, {frame}), Key::space, {}});
    ASSERT_TRUE(pressed) << pressed.error().code();
    EXPECT_EQ(evaluateIn({frame}, "document.getElementById('frame-notes').value"), Json(" "));
  }
}

TEST_F(KeyPressBed, AChangedTargetIsRefusedAtEachMomentWithoutAKey) {
  struct Case {
    const char* name;
    const char* selector;
    Resolution kind;
    const char* change;  // run in the page after the approval
    std::string expected;
  };
  const Case cases[] = {
      {"a renamed element is a stale approval", "#send", Resolution::snapshotReference,
       "document.getElementById('send').textContent = 'Other'; true", "browserProgram.stalePageReference"},
      {"an element disabled since is the press's own failure", "#send", Resolution::snapshotReference,
       "document.getElementById('send').disabled = true; true", "browserProgram.pagePressFailed"},
      {"another document is a stale approval", "#send", Resolution::snapshotReference,
       "history.replaceState(null, '', '?moved'); location.reload(); true", "browserProgram.documentChanged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    openPage("key_press.html");
    const auto element = elementOf(c.selector, c.kind);
    evaluateInPage(c.change);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto pressed = press({target(), element, Key::enter, {}});
    EXPECT_EQ(staleReason(pressed), c.expected);
    if (!pressed && c.expected == "browserProgram.pagePressFailed") {
      EXPECT_EQ(pressed.error().innermostFailure().payloadAs<PressFailurePayload>().kind,
                BrowserPagePressFailureKind::disabled);
    }
    EXPECT_EQ(keyDownsReceived(), 0U);
  }
}

TEST_F(KeyPressBed, TheReReadBeforeApprovalKeepsTheBindingOrSaysWhatChanged) {
  const auto send = elementOf("#send");
  auto kept = revalidatePressTargetOnPage(*chromium_, clock_, send);
  ASSERT_TRUE(kept) << kept.error().code();
  EXPECT_EQ(*kept, send);
  evaluateInPage("document.getElementById('send').setAttribute('aria-label', 'Post'); true");
  auto renamed = revalidatePressTargetOnPage(*chromium_, clock_, send);
  ASSERT_FALSE(renamed);
  EXPECT_EQ(renamed.error(), Failure::stalePageReference("press-element-semantic-identity-changed"));
  // Found by a locator, the element is not held to its accessibility identity.
  const auto before = sentCount("Accessibility.getPartialAXTree");
  auto located = send;
  located.resolutionKind = Resolution::locator;
  EXPECT_TRUE(revalidatePressTargetOnPage(*chromium_, clock_, located));
  EXPECT_EQ(sentCount("Accessibility.getPartialAXTree"), before);
}

TEST_F(KeyPressBed, AKeyEventAnsweredWithMembersEndsThePressAsOutcomeUnknown) {
  evaluateInPage("document.getElementById('first').focus(); true");
  using Answer = std::optional<testing::ScriptedPageCommands::Answer>;
  auto answering = scripted([](const testing::ScriptedPageCommand& command) -> Answer {
    if (command.method == "Input.dispatchKeyEvent") return BrowserProgramJSONValue(JsonObject{{"x", 1}});
    return std::nullopt;
  });
  auto pressed = press(atFocus(Key::enter), &answering);
  ASSERT_FALSE(pressed);
  const auto& innermost = pressed.error().innermostFailure();
  ASSERT_EQ(innermost.kind(), Failure::Case::outcomeUnknownAfterDispatch) << innermost.code();
  EXPECT_EQ(innermost.payloadAs<OperationReasonPayload>().reason,
            "Enter.keyDown: browserProgram.zurireviResponseInvalid");
  const auto methods = answering.methods();
  EXPECT_EQ(std::ranges::count(methods, "Input.dispatchKeyEvent"), 1) << "the key-up was sent after the failure";
}

TEST_F(KeyPressBed, EachStageBeforeTheKeysReportsItsOwnFailureAndSendsNoKey) {
  using Answer = std::optional<testing::ScriptedPageCommands::Answer>;
  const auto answer = [](foundation::Json value) { return Answer(BrowserProgramJSONValue(std::move(value))); };
  struct Case {
    const char* name;
    // Given each command and how many of its method came so far; an answer, or none to pass it on.
    std::function<Answer(const testing::ScriptedPageCommand&, int)> script;
    Failure::Case innermost;
    BrowserPagePressFailureKind kind;
    std::string evidence;
  };
  const Case cases[] = {
      {"renamed right before the keys",
       [this](const testing::ScriptedPageCommand& command, int seen) {
         if (command.method == "Accessibility.getPartialAXTree" && seen == 2) {
           auto side = session(*chromium_);
           EXPECT_TRUE(side.sendCommand("Runtime.evaluate", JsonObject{{"expression",
                                                                        "document.getElementById('send')"
                                                                        ".textContent = 'Other'"}}));
         }
         return Answer();
       },
       Failure::Case::pagePressFailed, BrowserPagePressFailureKind::targetChangedBeforeDispatch,
       "target changed before background input dispatch: browserProgram.stalePageReference"},
      {"a focus the browser answers with members",
       [&](const testing::ScriptedPageCommand& command, int) {
         return command.method == "DOM.focus" ? answer(JsonObject{{"focused", true}}) : Answer();
       },
       Failure::Case::pagePressFailed, BrowserPagePressFailureKind::focusDispatchFailed,
       "DOM.focus: browserProgram.zurireviResponseInvalid"},
      {"a focus that went elsewhere",
       [&](const testing::ScriptedPageCommand& command, int) {
         return command.method == "Runtime.callFunctionOn"
                    ? answer(JsonObject{{"result", JsonObject{{"value", JsonObject{{"connected", true},
                                                                                    {"topLevelDocument", true},
                                                                                    {"focused", false}}}}}})
                    : Answer();
       },
       Failure::Case::pagePressFailed, BrowserPagePressFailureKind::focusVerificationFailed,
       "approved element did not retain exact top-level page focus"},
      {"a release the browser does not acknowledge",
       [&](const testing::ScriptedPageCommand& command, int) {
         return command.method == "Runtime.releaseObject" ? answer(JsonObject{{"released", false}}) : Answer();
       },
       Failure::Case::pagePressFailed, BrowserPagePressFailureKind::objectCleanupFailed,
       "Runtime.releaseObject response invalid"},
      {"a cancellation on the first key",
       [&](const testing::ScriptedPageCommand& command, int) {
         return command.method == "Input.dispatchKeyEvent"
                    ? Answer(std::unexpected(Failure::programCancelled()))
                    : Answer();
       },
       Failure::Case::programCancelled, BrowserPagePressFailureKind::accessibilityObservationInvalid, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    openPage("key_press.html");
    const auto send = elementOf("#send");
    std::map<std::string, int> seen;
    auto scripted = this->scripted([&](const testing::ScriptedPageCommand& command) {
      return c.script(command, ++seen[command.method]);
    });
    auto pressed = press({target(), send, Key::enter, {}}, &scripted);
    ASSERT_FALSE(pressed);
    const auto& innermost = pressed.error().innermostFailure();
    ASSERT_EQ(innermost.kind(), c.innermost) << innermost.code();
    if (c.innermost == Failure::Case::pagePressFailed) {
      const auto& payload = innermost.payloadAs<PressFailurePayload>();
      EXPECT_EQ(payload.kind, c.kind);
      EXPECT_EQ(payload.evidence, c.evidence);
      EXPECT_FALSE(payload.keyDownDispatched || payload.keyUpDispatched);
      EXPECT_EQ(std::ranges::count(scripted.methods(), "Input.dispatchKeyEvent"), 0);
    }
    EXPECT_EQ(keyDownsReceived(), 0U);
  }
}

}  // namespace
}  // namespace browser_provider
