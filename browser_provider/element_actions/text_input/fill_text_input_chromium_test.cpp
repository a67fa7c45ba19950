// Fill and type carried out on the fill controls page in chromium, through the entry the page action
// dispatch calls: the text reaches the element, the result reports it without the value, and an element
// that changed after approval or right before input gets no text at all.
#include "browser_provider/element_actions/text_input/locator_text_input.hpp"

#include <gtest/gtest.h>

#include "browser_provider/element_actions/semantic_revalidation/fill_accessibility_element.hpp"
#include "browser_provider/element_actions/text_input/fill_session_runs.hpp"
#include "browser_provider/locator/element_objects/testing/element_object_page_bed.hpp"
#include "browser_provider/locator/frame_scope/routing/browser_locator_frame_routing.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;
using Session = CorvaneZurireviDebuggerPageSession;
using Mode = BrowserPageFillMode;
using Scripted = testing::ScriptedPageCommands;

class FillTextInputBed : public testing::ElementObjectPageBed {
 protected:
  // The fill of `selector` as the approval step binds it: the element as the page shows it, its control
  // read by the approval-time run.
  BrowserPageFillBinding approvedFill(const std::vector<std::string>& frames, const std::string& selector,
                                      std::string value, Mode mode) {
    BrowserPageFillBinding fill;
    fill.value = std::move(value);
    fill.mode = mode;
    auto element = run([&](Session& s) -> std::expected<BrowserPageActionElementBinding, Failure> {
      auto located = locate(s, frames, selector, !frames.empty());
      if (!located) return std::unexpected(located.error());
      auto mainFrame = fetchFrameTree(s);
      if (!mainFrame) return std::unexpected(mainFrame.error());
      auto tree = s.sendCommand("Accessibility.getPartialAXTree",
                                JsonObject{{"backendNodeId", located->backendNodeID}, {"fetchRelatives", false}},
                                std::nullopt, {}, located->route());
      if (!tree) return std::unexpected(tree.error());
      auto node = parseFillAXNodes(*tree, located->backendNodeID);
      if (!node) return std::unexpected(node.error());
      return BrowserPageActionElementBinding{"snapshot-1", "e1", target(), *mainFrame, node->accessibilityNodeID,
                                             located->backendNodeID, node->role, node->name,
                                             BrowserPageActionElementResolutionKind::snapshotReference,
                                             located->scope};
    });
    EXPECT_TRUE(element) << selector << ": " << element.error().code();
    if (!element) return fill;
    fill.element = *element;
    auto prepared = session(*chromium_, CorvaneZurireviPageOperation::fill);
    auto control = runFillControlRevalidation(prepared, fill.element);
    EXPECT_TRUE(control) << selector << ": " << control.error().code();
    if (control) fill.control = *control;
    return fill;
  }

  BrowserPageTarget target() const { return {"instance", "connection", tabID_}; }

  static BrowserProgramActionApprovalRequest approval(const BrowserPageFillBinding& fill, std::string method) {
    BrowserProgramActionApprovalRequest request;
    request.method = std::move(method);
    request.programSubcallID = "subcall-1";
    request.target = fill.element.target;
    request.binding = std::make_shared<const BrowserPageFillBinding>(fill);
    request.operationDigest = std::string(64, 'd');
    return request;
  }

  static BrowserPageFillRequest requestOf(const BrowserPageFillBinding& fill) {
    return {fill.element.target, fill.element.snapshotID, fill.element.elementReference, fill.value};
  }

  std::expected<BrowserProgramJSONValue, Failure> execute(const BrowserPageFillBinding& fill, std::string method,
                                                          PageSessionConnection* connection = nullptr) {
    return executeLocatorTextInput(connection != nullptr ? *connection : *chromium_, clock_, requestOf(fill),
                                   approval(fill, std::move(method)), *invocation_);
  }

  static std::string methodOf(Mode mode) { return mode == Mode::append ? "browser.locator.type" : "browser.page.fill"; }

  // The element's text as the page holds it: an input's value, another element's text content.
  std::string contentOf(const std::vector<std::string>& frames, const std::string& selector) {
    const auto value = evaluateIn(frames, "(() => { const e = document.querySelector('" + selector +
                                              "'); return 'value' in e ? e.value : e.textContent; })()");
    return value.ifString() != nullptr ? *value.ifString() : "<no text>";
  }

  // A script that first runs `expression` in the page, once, when the `count`th command of `method` comes.
  Scripted changingPageAt(std::string method, int count, std::string expression) {
    return scripted([this, method, count, expression, seen = 0](const testing::ScriptedPageCommand& command) mutable {
      if (command.method == method && ++seen == count) {
        auto side = session(*chromium_);
        EXPECT_TRUE(side.sendCommand("Runtime.evaluate", JsonObject{{"expression", expression}}));
      }
      return std::optional<Scripted::Answer>();
    });
  }

  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
};

const Json* member(const BrowserProgramJSONValue& value, std::string_view path1, std::string_view path2 = {}) {
  const auto* found = value.find(path1);
  return found != nullptr && !path2.empty() ? found->find(path2) : found;
}

TEST_F(FillTextInputBed, ReplacesAndAppendsIntoEachKindOfControl) {
  struct Case {
    const char* name;
    std::vector<std::string> frames;
    const char* selector;
    const char* caret;  // run before, to place the caret a type appends at
    Mode mode;
    const char* value;
    const char* content;
    const char* insertion;
  };
  const Case cases[] = {
      {"replace in an input", {}, "#short", "", Mode::replace, "xy", "xy", "Input.insertText"},
      {"append in an input at its caret", {}, "#short", "const e = document.querySelector('#short'); e.value = 'abc'; e.setSelectionRange(3, 3)",
       Mode::append, "de", "abcde", "Input.insertText"},
      {"replace in a textarea, lines kept", {}, "#free", "", Mode::replace, "one\ntwo", "one\ntwo",
       "Input.insertText"},
      {"replace in a contenteditable", {}, "#editable", "", Mode::replace, "Other words", "Other words",
       "Input.insertText"},
      {"replace with nothing presses Delete", {}, "#plain", "document.querySelector('#plain').value = 'gone'",
       Mode::replace, "", "", "Input.dispatchKeyEvent(Delete)"},
      {"replace in an input of a frame of another site", {"#cross"}, "#frame-input", "", Mode::replace, "far",
       "far", "Input.insertText"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (*c.caret != '\0') evaluateInPage("(() => { " + std::string(c.caret) + "; return true; })()");
    const auto fill = approvedFill(c.frames, c.selector, c.value, c.mode);
    auto result = execute(fill, methodOf(c.mode));
    ASSERT_TRUE(result) << encodedData(result.error().evidenceJSON()).value_or("");
    EXPECT_EQ(contentOf(c.frames, c.selector), c.content);
    EXPECT_EQ(*member(*result, "status"), Json("succeeded"));
    EXPECT_EQ(*member(*result, "operation"), Json(c.mode == Mode::append ? "type" : "fill"));
    EXPECT_EQ(*member(*result, "input", "insertion"), Json(c.insertion));
    EXPECT_EQ(*member(*result, "input", "selection"),
              Json(c.mode == Mode::append ? "preserved" : "Runtime.callFunctionOn"));
    EXPECT_EQ(*member(*result, "valueLength"), Json(static_cast<std::int64_t>(std::string_view(c.value).size())));
    EXPECT_EQ(*member(*result, "control", "valueReturned"), Json(false));
    EXPECT_EQ(*member(*result, "sourceDocument"), fill.element.mainFrame.jsonValue());
  }
}

TEST_F(FillTextInputBed, APasswordValueNeverAppearsInTheResult) {
  const std::string secret = "correct horse battery";
  const auto fill = approvedFill({}, "#secret", secret, Mode::replace);
  EXPECT_TRUE(fill.control.sensitive);
  auto result = execute(fill, "browser.page.fill");
  ASSERT_TRUE(result) << result.error().code();
  EXPECT_EQ(contentOf({}, "#secret"), secret);
  const auto text = encodedData(*result).value_or("");
  EXPECT_EQ(text.find("horse"), std::string::npos) << text;
  EXPECT_EQ(*member(*result, "control", "sensitive"), Json(true));
}

TEST_F(FillTextInputBed, AValueTooLongForTheControlIsRefusedBeforeAnyInput) {
  const auto fill = approvedFill({}, "#short", "far too long", Mode::replace);
  auto result = execute(fill, "browser.locator.fill");
  ASSERT_FALSE(result);
  const auto& failure = result.error().innermostFailure();
  ASSERT_EQ(failure.kind(), Failure::Case::actionApprovalStale);
  EXPECT_EQ(failure.payloadAs<OperationReasonPayload>().reason, "browserProgram.pageFillFailed");
  EXPECT_EQ(sentCount("Input.insertText"), 0u);
  EXPECT_EQ(contentOf({}, "#short"), "abc");
}

// The element is renamed at the moment given by the accessibility read it comes before: the first read is
// the check after approval, the second the one right before input.
TEST_F(FillTextInputBed, ARenamedElementGetsNoText) {
  struct Case {
    const char* name;
    int renamedBeforeRead;
    Failure::Case expected;
    const char* reasonOrEvidence;
  };
  const Case cases[] = {
      {"between approval and its check", 1, Failure::Case::actionApprovalStale, "browserProgram.stalePageReference"},
      {"between the check and the input", 2, Failure::Case::pageFillFailed,
       "target changed before background input dispatch: browserProgram.stalePageReference"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    evaluateInPage("document.querySelector('#plain').removeAttribute('aria-label') ?? true");
    const auto fill = approvedFill({}, "#plain", "typed", Mode::replace);
    auto renaming = changingPageAt("Accessibility.getPartialAXTree", c.renamedBeforeRead,
                                   "document.querySelector('#plain').setAttribute('aria-label', 'Renamed')");
    auto result = execute(fill, "browser.page.fill", &renaming);
    ASSERT_FALSE(result);
    const auto& failure = result.error().innermostFailure();
    ASSERT_EQ(failure.kind(), c.expected) << failure.code();
    if (c.expected == Failure::Case::actionApprovalStale) {
      EXPECT_EQ(failure.payloadAs<OperationReasonPayload>().reason, c.reasonOrEvidence);
    } else {
      const auto& payload = failure.payloadAs<FillFailurePayload>();
      EXPECT_EQ(payload.kind, BrowserPageFillFailureKind::targetChangedBeforeDispatch);
      EXPECT_EQ(payload.evidence, c.reasonOrEvidence);
      EXPECT_FALSE(payload.inputDispatched);
    }
    const auto methods = renaming.methods();
    EXPECT_EQ(std::ranges::count(methods, "Input.insertText"), 0);
    EXPECT_EQ(std::ranges::count(methods, "DOM.focus"), 0);
    EXPECT_EQ(contentOf({}, "#plain"), "");
  }
}

}  // namespace
}  // namespace browser_provider
