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
    auto element = run([&](Session& s) { return bindElement(s, frames, selector, parseFillAXNodes); });
    EXPECT_TRUE(element) << selector << ": " << element.error().code();
    if (!element) return fill;
    fill.element = *element;
    auto prepared = session(*chromium_, CorvaneZurireviPageOperation::fill);
    auto control = runFillControlRevalidation(prepared, fill.element);
    EXPECT_TRUE(control) << selector << ": " << control.error().code();
    if (control) fill.control = *control;
    return fill;
  }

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
      if (command.method == method && ++seen == count) changePage(expression);
      return std::optional<Scripted::Answer>();
    });
  }

  void changePage(const std::string& expression) {
    auto side = session(*chromium_);
    EXPECT_TRUE(side.sendCommand("Runtime.evaluate", JsonObject{{"expression", expression}}));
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
    const char* caret;  // run before, to place the caret or selection a type writes at
    Mode mode;
    const char* value;
    const char* content;
    const char* insertion;
  };
  const Case cases[] = {
      {"replace in an input", {}, "#short", "", Mode::replace, "xy", "xy", "Input.insertText"},
      {"type over the selection the input keeps", {}, "#short",
       "const e = document.querySelector('#short'); e.value = 'abc'; e.setSelectionRange(1, 2)", Mode::append, "de",
       "adec", "Input.insertText"},
      {"replace in a textarea, lines kept", {}, "#free", "", Mode::replace, "one\ntwo", "one\ntwo",
       "Input.insertText"},
      {"replace in a contenteditable", {}, "#editable", "", Mode::replace, "Other words", "Other words",
       "Input.insertText"},
      {"replace with nothing presses Delete", {}, "#plain", "document.querySelector('#plain').value = 'gone'",
       Mode::replace, "", "", "Input.dispatchKeyEvent(Delete)"},
      {"type at the end of a contenteditable", {}, "#editable",
       "const e = document.querySelector('#editable'); e.focus(); getSelection().collapse(e, e.childNodes.length)",
       Mode::append, " more", "Other words more", "Input.insertText"},
      {"replace in a textarea of a frame of the same site", {"#same"}, "#frame-notes", "", Mode::replace, "near",
       "near", "Input.insertText"},
      {"type in a textarea of a frame of another site", {"#cross"}, "#frame-notes", "", Mode::append, "afar", "afar",
       "Input.insertText"},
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

// What a test compares of a failure: its innermost code, its reason or evidence, and whether input may have
// reached the page; a contextual failure around it is named first.
std::string summary(const Failure& failure) {
  const auto& innermost = failure.innermostFailure();
  std::string text = failure.kind() == Failure::Case::contextualFailure ? "contextual " : "";
  text += innermost.code();
  switch (innermost.kind()) {
    case Failure::Case::actionApprovalStale:
    case Failure::Case::outcomeUnknownAfterDispatch:
      return text + " " + innermost.payloadAs<OperationReasonPayload>().reason;
    case Failure::Case::pageFillFailed: {
      const auto& fill = innermost.payloadAs<FillFailurePayload>();
      return text + " " + std::string(foundation::caseName(fill.kind)) + " " + fill.evidence +
             (fill.inputDispatched ? " dispatched" : " not dispatched");
    }
    default:
      return text;
  }
}

bool callsScriptWith(const testing::ScriptedPageCommand& command, std::string_view fragment) {
  const auto* declaration = command.parameters.findString("functionDeclaration");
  return command.method == "Runtime.callFunctionOn" && declaration != nullptr &&
         declaration->find(fragment) != std::string::npos;
}

Scripted::Answer scriptValue(JsonObject value) {
  return JsonObject{{"result", JsonObject{{"value", std::move(value)}}}};
}

// Answers and page changes around the dispatch of a fill or type of the plain input, each at the moment it
// matters: whether text was sent, and the failure that says how far it got.
TEST_F(FillTextInputBed, EachStageReportsHowFarTheInputGot) {
  const JsonObject verified{{"connected", true}, {"topLevelDocument", true}, {"focused", true}, {"matched", true},
                            {"actualLength", 5}};
  auto with = [](JsonObject value, std::string name, Json member) {
    value.insert_or_assign(std::move(name), std::move(member));
    return value;
  };
  const std::string pushState = "history.pushState(null, '', '?moved')";
  struct Case {
    const char* name;
    Mode mode;
    // Answers a command, or changes the page before it goes on; `inserted` tells whether text went out.
    std::function<std::optional<Scripted::Answer>(const testing::ScriptedPageCommand&, bool inserted)> script;
    bool textSent;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"the verification sees another value", Mode::replace,
       [&](const auto& command, bool) -> std::optional<Scripted::Answer> {
         if (callsScriptWith(command, "actualLength")) return scriptValue(with(with(verified, "matched", false),
                                                                                "actualLength", 3));
         return std::nullopt;
       },
       true,
       "browserProgram.pageFillFailed valueVerificationFailed filled value mismatch; observed UTF-16 length 3 "
       "dispatched"},
      {"the element lost focus after the fill", Mode::replace,
       [&](const auto& command, bool) -> std::optional<Scripted::Answer> {
         if (callsScriptWith(command, "actualLength")) return scriptValue(with(verified, "focused", false));
         return std::nullopt;
       },
       true,
       "browserProgram.outcomeUnknownAfterDispatch post-fill verification: browserProgram.zurireviResponseInvalid"},
      {"the element lost focus after typing", Mode::append,
       [&](const auto& command, bool inserted) -> std::optional<Scripted::Answer> {
         if (!inserted || !callsScriptWith(command, "textTypes")) return std::nullopt;
         return scriptValue(JsonObject{{"connected", true}, {"topLevelDocument", true}, {"focused", false},
                                       {"editable", true}, {"kind", "input"}});
       },
       true, "browserProgram.outcomeUnknownAfterDispatch post-type verification: browserProgram.pageFillFailed"},
      {"the browser answers the text with a non-empty object", Mode::replace,
       [&](const auto& command, bool) -> std::optional<Scripted::Answer> {
         if (command.method == "Input.insertText") return JsonObject{{"unexpected", 1}};
         return std::nullopt;
       },
       true, "browserProgram.outcomeUnknownAfterDispatch Input.insertText: browserProgram.zurireviResponseInvalid"},
      {"the selection reports another kind of control", Mode::replace,
       [&](const auto& command, bool) -> std::optional<Scripted::Answer> {
         if (!callsScriptWith(command, "selectNodeContents")) return std::nullopt;
         return scriptValue(JsonObject{{"connected", true}, {"topLevelDocument", true}, {"focused", true},
                                       {"selected", true}, {"kind", "textarea"}});
       },
       false,
       "browserProgram.pageFillFailed selectionFailed approved element did not retain exact focus and selection "
       "not dispatched"},
      {"the release fails after a verified fill", Mode::replace,
       [&](const auto& command, bool inserted) -> std::optional<Scripted::Answer> {
         if (inserted && command.method == "Runtime.releaseObject") return JsonObject{{"released", false}};
         return std::nullopt;
       },
       true,
       "contextual browserProgram.pageFillFailed objectCleanupFailed browserProgram.pageFillFailed dispatched"},
      {"the document changes before the text goes in", Mode::replace,
       [&](const auto& command, bool) -> std::optional<Scripted::Answer> {
         if (callsScriptWith(command, "selectNodeContents")) changePage(pushState);
         return std::nullopt;
       },
       false, "browserProgram.actionApprovalStale page-document-changed-before-fill-input"},
      {"the document changes before typing", Mode::append,
       [&](const auto& command, bool) -> std::optional<Scripted::Answer> {
         if (callsScriptWith(command, "textTypes")) changePage(pushState);
         return std::nullopt;
       },
       false, "browserProgram.actionApprovalStale page-document-changed-before-type-input"},
      {"the document changes as the text goes in", Mode::replace,
       [&](const auto& command, bool) -> std::optional<Scripted::Answer> {
         if (command.method == "Input.insertText") changePage(pushState);
         return std::nullopt;
       },
       true, "browserProgram.outcomeUnknownAfterDispatch post-fill verification: browserProgram.documentChanged"},
      {"a cancellation inside the check after approval", Mode::replace,
       [&](const auto& command, bool) -> std::optional<Scripted::Answer> {
         if (command.method == "Accessibility.getPartialAXTree") return std::unexpected(Failure::programCancelled());
         return std::nullopt;
       },
       false, "browserProgram.programCancelled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    openPage("fill_controls.html");
    const auto fill = approvedFill({}, "#plain", "hello", c.mode);
    bool inserted = false;
    auto scripting = scripted([&](const testing::ScriptedPageCommand& command) {
      auto answer = c.script(command, inserted);
      inserted = inserted || command.method == "Input.insertText";
      return answer;
    });
    auto result = execute(fill, methodOf(c.mode), &scripting);
    ASSERT_FALSE(result);
    EXPECT_EQ(summary(result.error()), c.expected);
    EXPECT_EQ(std::ranges::count(scripting.methods(), "Input.insertText"), c.textSent ? 1 : 0);
    // Text that was held back never reached the element.
    if (!c.textSent) {
      EXPECT_EQ(contentOf({}, "#plain"), "");
    }
  }
}

// The element changes at the moment given by the command it comes before: the first accessibility read is
// the check after approval, the second the one right before input. A locator's element has no such read.
TEST_F(FillTextInputBed, AnElementChangedAfterApprovalGetsNoText) {
  const std::string rename = "document.querySelector('#plain').setAttribute('aria-label', 'Renamed')";
  const std::string disable = "document.querySelector('#plain').disabled = true";
  const std::string shorten = "document.querySelector('#plain').maxLength = 3";
  const std::string ax = "Accessibility.getPartialAXTree";
  struct Case {
    const char* name;
    BrowserPageActionElementResolutionKind kind;
    std::string change;
    std::string beforeMethod;
    int beforeCount;
    std::string expected;
    bool pageStateForgotten;
  };
  using enum BrowserPageActionElementResolutionKind;
  const std::vector<Case> cases = {
      {"renamed before the check after approval", snapshotReference, rename, ax, 1,
       "browserProgram.actionApprovalStale browserProgram.stalePageReference", false},
      {"renamed before the check before input", snapshotReference, rename, ax, 2,
       "browserProgram.pageFillFailed targetChangedBeforeDispatch target changed before background input dispatch: "
       "browserProgram.stalePageReference not dispatched",
       true},
      {"disabled before the check after approval", snapshotReference, disable, ax, 1,
       "browserProgram.actionApprovalStale browserProgram.pageFillFailed", false},
      {"disabled before the check before input", snapshotReference, disable, ax, 2,
       "browserProgram.pageFillFailed disabled fresh accessibility state is disabled not dispatched", true},
      {"a shorter limit before the check before input", snapshotReference, shorten, ax, 2,
       "browserProgram.pageFillFailed targetChangedBeforeDispatch target changed before background input dispatch: "
       "browserProgram.stalePageReference not dispatched",
       true},
      {"a located element renamed is still the located one", locator, rename, "Page.getFrameTree", 1, "succeeded",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    openPage("fill_controls.html");
    auto fill = approvedFill({}, "#plain", "typed", Mode::replace);
    fill.element.resolutionKind = c.kind;
    ASSERT_TRUE(invocation_->registerPageSnapshot(target(), fill.element.mainFrame.frameID,
                                                  fill.element.mainFrame.loaderID, fill.element.mainFrame.url,
                                                  {page_state_testing::revisionCandidate("a")}, false));
    auto changing = changingPageAt(c.beforeMethod, c.beforeCount, c.change);
    auto result = execute(fill, "browser.page.fill", &changing);
    EXPECT_EQ(result ? "succeeded" : summary(result.error()), c.expected);
    const auto methods = changing.methods();
    EXPECT_EQ(invocation_->snapshots().empty(), c.pageStateForgotten);
    if (c.kind == locator) {
      EXPECT_EQ(std::ranges::count(methods, ax), 0);
      continue;
    }
    EXPECT_EQ(std::ranges::count(methods, "Input.insertText"), 0);
    EXPECT_EQ(std::ranges::count(methods, "DOM.focus"), 0);
    EXPECT_EQ(contentOf({}, "#plain"), "");
  }
}

TEST_F(FillTextInputBed, AnApprovalOfAnotherRequestOrModeOpensNoSession) {
  const auto fill = approvedFill({}, "#plain", "hello", Mode::replace);
  auto typed = fill;
  typed.mode = Mode::append;
  auto otherValue = requestOf(fill);
  otherValue.value = "other";
  struct Case {
    const char* name;
    BrowserPageFillRequest request;
    BrowserProgramActionApprovalRequest approval;
  };
  const Case cases[] = {
      {"a type approved for a replace", requestOf(fill), approval(fill, "browser.locator.type")},
      {"a fill approved for an append", requestOf(typed), approval(typed, "browser.page.fill")},
      {"another value", otherValue, approval(fill, "browser.page.fill")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto noted = scripted([](const auto&) { return std::optional<Scripted::Answer>(); });
    auto result = executeLocatorTextInput(noted, clock_, c.request, c.approval, *invocation_);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              Failure::workerProtocolViolation("page.fill approved binding does not match request"));
    EXPECT_TRUE(noted.commands.empty());
  }
}

}  // namespace
}  // namespace browser_provider
