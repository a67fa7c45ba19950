// Native selects changed in chromium through the session runs the page calls use: the control read for the
// approval, the two checks after it and the one page function, on the native select page of the fixtures.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "browser_provider/element_actions/semantic_revalidation/fill_accessibility_element.hpp"
#include "browser_provider/locator/element_objects/testing/element_object_page_bed.hpp"
#include "browser_provider/page_operations/native_select/select_option_resolution.hpp"
#include "browser_provider/page_operations/native_select/select_result.hpp"
#include "browser_provider/page_operations/native_select/select_session_runs.hpp"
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
using SelectKind = BrowserPageSelectFailureKind;
using Requests = std::vector<BrowserPageSelectOptionRequest>;
using Session = CorvaneZurireviDebuggerPageSession;

class NativeSelectChromium : public testing::ElementObjectPageBed {
 protected:
  void SetUp() override { openPage("native_select.html"); }

  // The element `selector` selects, bound as a snapshot reference of this invocation would bind it, or as a
  // locator binds it, without its accessibility identity (which a hidden element does not have).
  std::expected<BrowserPageActionElementBinding, Failure> elementOf(const std::string& selector, bool byLocator = false,
                                                                    const std::vector<std::string>& frames = {}) {
    return run([&](Session& s) {
      return byLocator ? bindElement(s, frames, selector, nullptr, BrowserPageActionElementResolutionKind::locator)
                       : bindElement(s, frames, selector, parseFillAXNodes);
    });
  }

  // What the approval step binds: the control read in a select session and the options resolved on it.
  std::expected<BrowserPageSelectBinding, Failure> approvedSelect(const std::string& selector, Requests requested,
                                                                  bool byLocator = false,
                                                                  const std::vector<std::string>& frames = {}) {
    auto element = elementOf(selector, byLocator, frames);
    if (!element) return std::unexpected(element.error());
    auto prepared = session(*chromium_, CorvaneZurireviPageOperation::select);
    auto control = runSelectControlRevalidation(prepared, *element);
    if (!control) return std::unexpected(control.error());
    auto resolved = resolveRequestedSelectOptions(requested, control->multiple, control->options);
    if (!resolved) return std::unexpected(resolved.error());
    return BrowserPageSelectBinding{*element, *control, std::move(requested), std::move(*resolved)};
  }

  static BrowserProgramActionApprovalRequest approval(const BrowserPageSelectBinding& select) {
    return *BrowserProgramActionApprovalRequest::makeSelect(select, "browser.page.select", JsonObject{}, "subcall-1",
                                                            false);
  }

  std::expected<void, Failure> dispatch(const BrowserPageSelectBinding& select,
                                        PageSessionConnection* connection = nullptr) {
    auto prepared = session(connection != nullptr ? *connection : *chromium_, CorvaneZurireviPageOperation::select);
    return runSelectDispatch(prepared, select, approval(select), *invocation_);
  }

  Json pageValue(const std::string& expression) { return evaluateInPage(expression); }

  // Selected positions of `id`, read in the page.
  Json selectedOf(const std::string& id) {
    return pageValue("Array.from(document.getElementById('" + id +
                     "').options).flatMap((o, i) => o.selected ? [i] : [])");
  }

  // A connection that first runs `expression` in the page when the `count`th Runtime.callFunctionOn comes.
  testing::ScriptedPageCommands changingPageAtCall(int count, std::string expression) {
    return scripted([this, count, expression, seen = 0](const testing::ScriptedPageCommand& command) mutable {
      if (command.method == "Runtime.callFunctionOn" && ++seen == count) {
        auto side = session(*chromium_);
        EXPECT_TRUE(side.sendCommand("Runtime.evaluate", JsonObject{{"expression", expression}}));
      }
      return std::optional<testing::ScriptedPageCommands::Answer>();
    });
  }

  // A connection that answers the `count`th command of `method` with `answer` instead of the browser.
  testing::ScriptedPageCommands answeringAt(std::string method, int count,
                                            testing::ScriptedPageCommands::Answer answer) {
    return scripted([method, count, answer, seen = 0](const testing::ScriptedPageCommand& command) mutable {
      if (command.method == method && ++seen == count) return std::optional(answer);
      return std::optional<testing::ScriptedPageCommands::Answer>();
    });
  }

  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
};

const SelectFailurePayload* selectFailure(const Failure& failure) {
  const auto& innermost = failure.innermostFailure();
  return innermost.kind() == Failure::Case::pageSelectFailed ? &innermost.payloadAs<SelectFailurePayload>() : nullptr;
}

TEST_F(NativeSelectChromium, ReplacesSingleAndMultipleSelectionsWithOneInputAndOneChange) {
  auto size = approvedSelect("#size", {BrowserPageSelectOptionByLabel{"Extra large"}});
  ASSERT_TRUE(size) << size.error().code();
  ASSERT_EQ(size->control.options.size(), 5u);
  EXPECT_TRUE(size->control.options[4].disabled) << "an option of a disabled group counts as disabled";
  auto done = dispatch(*size);
  ASSERT_TRUE(done) << done.error().code();
  EXPECT_EQ(pageValue("document.getElementById('size').value"), Json("xl"));

  auto toppings =
      approvedSelect("#toppings", {BrowserPageSelectOptionByValue{"ham"}, BrowserPageSelectOptionByLabel{"Olive"}});
  ASSERT_TRUE(toppings) << toppings.error().code();
  ASSERT_TRUE(dispatch(*toppings));
  EXPECT_EQ(selectedOf("toppings"), Json(foundation::JsonArray{1, 2})) << "a shared value selects its first option";
  EXPECT_EQ(pageValue("window.selectEvents.join(' ')"), Json("size:input size:change toppings:input toppings:change"));

  const auto result = selectResultJSON(*toppings, 7);
  EXPECT_EQ(*result.find("previousSelectedOptions"), testJSON(R"([{"index":0,"value":"cheese","label":"Cheese"}])"));
  EXPECT_EQ(*result.find("selectedOptions"),
            testJSON(R"([{"index":1,"value":"ham","label":"Ham"},{"index":2,"value":"olive","label":"Olive"}])"));
  EXPECT_EQ(*result.find("control"), testJSON(R"({"kind":"select","multiple":true,"required":true,"optionCount":5})"));
}

TEST_F(NativeSelectChromium, RefusesControlsAndOptionsItCannotSelectBeforeApproval) {
  struct Case {
    const char* selector;
    Requests requested;
    SelectKind kind;
    const char* evidence;
    bool byLocator = false;
  };
  const char* notSelect = "select control metadata invalid or exceeds its option budget";
  const Case cases[] = {
      {"#size",
       {BrowserPageSelectOptionByValue{"l"}},
       SelectKind::optionDisabled,
       "requested option at index 2 is disabled"},
      {"#size",
       {BrowserPageSelectOptionByLabel{"Huge"}},
       SelectKind::optionDisabled,
       "requested option at index 4 is disabled"},
      {"#size",
       {BrowserPageSelectOptionByLabel{"medium"}},
       SelectKind::optionNotFound,
       "one or more requested options were not found"},
      {"#empty",
       {BrowserPageSelectOptionByIndex{0}},
       SelectKind::optionNotFound,
       "one or more requested options were not found"},
      {"#disabled-select",
       {BrowserPageSelectOptionByIndex{0}},
       SelectKind::disabled,
       "fresh accessibility state is disabled"},
      {"#hidden-disabled",
       {BrowserPageSelectOptionByIndex{0}},
       SelectKind::notVisible,
       "native select is not visible",
       true},
      {"#hidden", {BrowserPageSelectOptionByIndex{0}}, SelectKind::notVisible, "native select is not visible", true},
      {"#too-many", {BrowserPageSelectOptionByIndex{0}}, SelectKind::controlObservationInvalid, notSelect},
      {"#not-a-select", {BrowserPageSelectOptionByIndex{0}}, SelectKind::controlObservationInvalid, notSelect},
  };
  for (const auto& c : cases) {
    const auto select = approvedSelect(c.selector, c.requested, c.byLocator);
    ASSERT_FALSE(select) << c.selector;
    const auto* failure = selectFailure(select.error());
    ASSERT_NE(failure, nullptr) << c.selector << ": " << select.error().code();
    EXPECT_EQ(failure->kind, c.kind) << c.selector;
    EXPECT_EQ(failure->evidence, c.evidence) << c.selector;
  }
  EXPECT_EQ(pageValue("window.selectEvents.length"), Json(0));
}

TEST_F(NativeSelectChromium, SelectsTheLastOfFourThousandNinetySixOptions) {
  auto many = approvedSelect("#many", {BrowserPageSelectOptionByIndex{4095}});
  ASSERT_TRUE(many) << many.error().code();
  EXPECT_EQ(many->control.options.size(), 4096u);
  ASSERT_TRUE(dispatch(*many));
  EXPECT_EQ(pageValue("document.getElementById('many').value"), Json("v4095"));
}

TEST_F(NativeSelectChromium, SubmittedFormCarriesExactlyTheSelectedValues) {
  auto size = approvedSelect("#size", {BrowserPageSelectOptionByValue{"s"}});
  auto toppings = approvedSelect("#toppings", {BrowserPageSelectOptionByIndex{2}, BrowserPageSelectOptionByIndex{3}});
  ASSERT_TRUE(size && toppings);
  ASSERT_TRUE(dispatch(*size));
  ASSERT_TRUE(dispatch(*toppings));
  (void)pageValue("document.getElementById('order').requestSubmit(), true");
  const auto submitted = [&]() -> std::optional<std::string> {
    for (const auto& request : pages_->requests()) {
      if (request.target.starts_with("/pages/done.html?")) return request.target;
    }
    return std::nullopt;
  };
  (void)foundation::testing::eventually([&] { return submitted().has_value(); }, kWaitLimit, std::chrono::milliseconds(50));
  EXPECT_EQ(submitted(), "/pages/done.html?size=s&toppings=olive&toppings=ham");
}

TEST_F(NativeSelectChromium, PageChangedAtEachMomentGetsNoSelection) {
  const std::string addOption = "document.getElementById('size').add(new Option('New', 'n'))";
  struct Case {
    const char* name;
    int callFunctionOn;  // the page changes right before this call: 1 the first check, 2 the second, 3 the dispatch
    Failure::Case failure;
    const char* reason;
  };
  const Case cases[] = {
      {"after approval", 1, Failure::Case::actionApprovalStale, "browserProgram.stalePageReference"},
      {"between the checks", 2, Failure::Case::pageSelectFailed,
       "target changed before background input dispatch: browserProgram.stalePageReference"},
      {"after both checks", 3, Failure::Case::pageSelectFailed, "approved select option count changed"},
  };
  for (const auto& c : cases) {
    openPage("native_select.html");
    auto size = approvedSelect("#size", {BrowserPageSelectOptionByValue{"s"}});
    ASSERT_TRUE(size) << c.name;
    auto changing = changingPageAtCall(c.callFunctionOn, addOption);
    const auto done = dispatch(*size, &changing);
    ASSERT_FALSE(done) << c.name;
    const auto& innermost = done.error().innermostFailure();
    ASSERT_EQ(innermost.kind(), c.failure) << c.name << ": " << done.error().code();
    if (c.failure == Failure::Case::actionApprovalStale) {
      EXPECT_EQ(innermost.payloadAs<OperationReasonPayload>().reason, c.reason) << c.name;
    } else {
      const auto& failure = innermost.payloadAs<SelectFailurePayload>();
      EXPECT_EQ(failure.kind, SelectKind::targetChangedBeforeDispatch) << c.name;
      EXPECT_EQ(failure.evidence, c.reason) << c.name;
      EXPECT_FALSE(failure.selectionDispatched) << c.name;
    }
    EXPECT_EQ(pageValue("document.getElementById('size').value"), Json("m")) << c.name;
    EXPECT_EQ(pageValue("window.selectEvents.length"), Json(0)) << c.name;
  }
}

TEST_F(NativeSelectChromium, NavigationAfterApprovalMakesTheApprovalStale) {
  auto size = approvedSelect("#size", {BrowserPageSelectOptionByValue{"s"}});
  ASSERT_TRUE(size);
  const auto done = pages_->url(stand_ins::kFixtureSiteA, "/pages/done.html");
  // The tab goes to another document right before the first check reads the frame tree.
  auto navigating = scripted([&, navigated = false](const testing::ScriptedPageCommand& command) mutable {
    if (command.method == "Page.getFrameTree" && !navigated) {
      navigated = true;
      auto side = session(*chromium_);
      auto started = side.sendCommand("Page.navigate", JsonObject{{"url", done}});
      EXPECT_TRUE(started);
      const auto* loader = started ? started->findString("loaderId") : nullptr;
      if (loader != nullptr) {
        (void)foundation::testing::eventually(
            [&] {
              const auto mainFrame = fetchFrameTree(side);
              return mainFrame && mainFrame->loaderID == *loader;
            },
            kWaitLimit, std::chrono::milliseconds(50));
      }
    }
    return std::optional<testing::ScriptedPageCommands::Answer>();
  });
  const auto refused = dispatch(*size, &navigating);
  ASSERT_FALSE(refused);
  const auto& innermost = refused.error().innermostFailure();
  ASSERT_EQ(innermost.kind(), Failure::Case::actionApprovalStale) << refused.error().code();
  EXPECT_EQ(innermost.payloadAs<OperationReasonPayload>().reason, "browserProgram.documentChanged");
}

TEST_F(NativeSelectChromium, ListenerThatRewritesTheSelectionIsReportedAfterBothEvents) {
  auto rewriting = approvedSelect("#rewriting", {BrowserPageSelectOptionByValue{"c"}});
  ASSERT_TRUE(rewriting);
  const auto done = dispatch(*rewriting);
  ASSERT_FALSE(done);
  const auto* failure = selectFailure(done.error());
  ASSERT_NE(failure, nullptr) << done.error().code();
  EXPECT_EQ(failure->kind, SelectKind::selectionVerificationFailed);
  EXPECT_EQ(failure->evidence, "post-event selection mismatch");
  EXPECT_TRUE(failure->selectionDispatched && failure->inputEventDispatched && failure->changeEventDispatched);
}

TEST_F(NativeSelectChromium, SelectsInFramesOfTheSameAndAnotherSite) {
  for (const std::string frame : {"#same", "#cross"}) {
    auto select = approvedSelect("#frame-size", {BrowserPageSelectOptionByLabel{"Medium"}}, false, {frame});
    ASSERT_TRUE(select) << frame << ": " << select.error().code();
    ASSERT_TRUE(select->element.frameScope) << frame;
    const auto done = dispatch(*select);
    ASSERT_TRUE(done) << frame << ": " << done.error().code();
    EXPECT_EQ(evaluateIn({frame}, "document.getElementById('frame-size').value"), Json("m")) << frame;
  }
}

TEST_F(NativeSelectChromium, AnswersAfterThePageFunctionWasSentReportWhatMayHaveHappened) {
  struct Case {
    const char* name;
    const char* method;
    int count;  // the dispatch's own is the third of each: two checks come first
    testing::ScriptedPageCommands::Answer answer;
    Failure::Case innermost;
    const char* reason;  // an outcome-unknown reason, or the cleanup failure's evidence
  };
  const Case cases[] = {
      {"the page function's command fails", "Runtime.callFunctionOn", 3,
       std::unexpected(Failure::browserCommandDeadlineExceeded("Runtime.callFunctionOn")),
       Failure::Case::outcomeUnknownAfterDispatch,
       "Runtime.callFunctionOn(select): browserProgram.browserCommandDeadlineExceeded"},
      {"its answer is no object", "Runtime.callFunctionOn", 3,
       BrowserProgramJSONValue(testJSON(R"({"result":{"type":"string","value":"odd"}})")),
       Failure::Case::outcomeUnknownAfterDispatch, "post-select response: browserProgram.pageSelectFailed"},
      {"the release after a verified selection fails", "Runtime.releaseObject", 3,
       BrowserProgramJSONValue(testJSON(R"({"released":false})")), Failure::Case::pageSelectFailed,
       "browserProgram.pageSelectFailed"},
  };
  for (const auto& c : cases) {
    openPage("native_select.html");
    auto size = approvedSelect("#size", {BrowserPageSelectOptionByValue{"s"}});
    ASSERT_TRUE(size) << c.name;
    auto scripted = answeringAt(c.method, c.count, c.answer);
    const auto done = dispatch(*size, &scripted);
    ASSERT_FALSE(done) << c.name;
    const auto& innermost = done.error().innermostFailure();
    ASSERT_EQ(innermost.kind(), c.innermost) << c.name << ": " << done.error().code();
    if (c.innermost == Failure::Case::outcomeUnknownAfterDispatch) {
      EXPECT_EQ(innermost.payloadAs<OperationReasonPayload>().reason, c.reason) << c.name;
      continue;
    }
    // The selection landed; the failed release is reported around it, every flag set.
    EXPECT_EQ(done.error().kind(), Failure::Case::contextualFailure) << c.name;
    const auto& failure = innermost.payloadAs<SelectFailurePayload>();
    EXPECT_EQ(failure.kind, SelectKind::objectCleanupFailed) << c.name;
    EXPECT_EQ(failure.evidence, c.reason) << c.name;
    EXPECT_TRUE(failure.selectionDispatched && failure.inputEventDispatched && failure.changeEventDispatched);
    EXPECT_EQ(pageValue("document.getElementById('size').value"), Json("s")) << c.name;
  }
}

}  // namespace
}  // namespace browser_provider
