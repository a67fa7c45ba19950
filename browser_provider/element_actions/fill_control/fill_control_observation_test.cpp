// The fill control observed on a real page: the controls of the fill controls page, in the top document and
// in frames of the same and of another site, and the release folded into the outcome.
#include "browser_provider/element_actions/fill_control/fill_control_observation.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "browser_provider/locator/element_objects/testing/element_object_page_bed.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;
using Session = CorvaneZurireviDebuggerPageSession;
using ObservedControl = BrowserPageFillControlBinding;
using ObservedControlKind = BrowserPageFillControlKind;
using ObservedKind = BrowserPageFillFailureKind;

Failure observedRefusal(ObservedKind kind, std::string evidence) {
  return Failure::pageFillFailed(kind, std::move(evidence), false);
}

class FillControlBed : public testing::ElementObjectPageBed {
 protected:
  // The control `selector` is in the frame `frames` reach, observed in a page session of its own.
  std::expected<ObservedControl, Failure> observe(const std::vector<std::string>& frames, const std::string& selector,
                                                  bool scoped = false, PageSessionConnection* connection = nullptr) {
    return run(
        [&](Session& s) -> std::expected<ObservedControl, Failure> {
          auto located = locate(s, frames, selector, scoped);
          if (!located) return std::unexpected(located.error());
          return observeFillControl(s, located->backendNodeID, located->scope);
        },
        connection);
  }
};

TEST_F(FillControlBed, ReadsEachKindOfControlAndRefusesWhatTakesNoText) {
  const auto unsupported = observedRefusal(ObservedKind::unsupportedElement,
                                           "element is not a supported editable input, textarea, or contenteditable");
  const auto frameInput = ObservedControl{ObservedControlKind::input, "input", "text", 7, false};
  struct Case {
    std::vector<std::string> frames;
    const char* selector;
    bool scoped;
    std::expected<ObservedControl, Failure> expected;
  };
  const std::vector<Case> cases = {
      {{}, "#short", false, ObservedControl{ObservedControlKind::input, "input", "text", 5, false}},
      {{}, "#plain", false, ObservedControl{ObservedControlKind::input, "input", "text", std::nullopt, false}},
      {{}, "#number", false, ObservedControl{ObservedControlKind::input, "input", "number", std::nullopt, false}},
      {{}, "#secret", false, ObservedControl{ObservedControlKind::input, "input", "password", std::nullopt, true}},
      {{}, "#search", false, ObservedControl{ObservedControlKind::input, "input", "search", std::nullopt, false}},
      {{}, "#notes", false, ObservedControl{ObservedControlKind::textarea, "textarea", std::nullopt, 40, false}},
      {{},
       "#free",
       false,
       ObservedControl{ObservedControlKind::textarea, "textarea", std::nullopt, std::nullopt, false}},
      {{},
       "#editable",
       false,
       ObservedControl{ObservedControlKind::contentEditable, "div", std::nullopt, std::nullopt, false}},
      {{}, "#readonly", false, std::unexpected(observedRefusal(ObservedKind::readOnly, "DOM control is read-only"))},
      {{}, "#disabled", false, std::unexpected(observedRefusal(ObservedKind::disabled, "DOM control is disabled"))},
      {{},
       "#disabled-checkbox",
       false,
       std::unexpected(observedRefusal(ObservedKind::disabled, "DOM control is disabled"))},
      {{}, "#checkbox", false, std::unexpected(unsupported)},
      {{}, "#plain-div", false, std::unexpected(unsupported)},
      {{}, "#button", false, std::unexpected(unsupported)},
      // A top-document element named through a scope of the main frame alone.
      {{}, "#short", true, ObservedControl{ObservedControlKind::input, "input", "text", 5, false}},
      {{"#same"}, "#frame-input", true, frameInput},
      {{"#cross"}, "#frame-input", true, frameInput},
      {{"#cross"},
       "#frame-notes",
       true,
       ObservedControl{ObservedControlKind::textarea, "textarea", std::nullopt, std::nullopt, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.selector) + (c.frames.empty() ? "" : " in " + c.frames.front()));
    EXPECT_EQ(observe(c.frames, c.selector, c.scoped), c.expected);
  }
}

TEST_F(FillControlBed, SendsEveryCommandAboutAFramedElementOnItsFramesRouteAndReleasesItThere) {
  std::optional<std::string> route;
  auto control = run([&](Session& s) -> std::expected<ObservedControl, Failure> {
    auto located = locate(s, {"#cross"}, "#frame-input");
    if (!located) return std::unexpected(located.error());
    route = located->route();
    chromium_->commands.clear();
    return observeFillControl(s, located->backendNodeID, located->scope);
  });
  ASSERT_TRUE(control) << control.error().code();
  ASSERT_TRUE(route);
  std::vector<std::string> elementCommands;
  for (const auto& [method, session] : chromium_->commands) {
    if (method == "DOM.resolveNode" || method == "Runtime.callFunctionOn" || method == "Runtime.releaseObject") {
      elementCommands.push_back(method);
      EXPECT_EQ(session, route) << method;
    }
  }
  EXPECT_EQ(elementCommands,
            (std::vector<std::string>{"DOM.resolveNode", "Runtime.callFunctionOn", "Runtime.releaseObject"}));
}

// The same-site frame's element resolved without its scope lives in the frame's own document, not the top's.
TEST_F(FillControlBed, RefusesAnElementOutsideTheDocumentItsScopeNames) {
  auto control = run([&](Session& s) -> std::expected<ObservedControl, Failure> {
    auto located = locate(s, {"#same"}, "#frame-input");
    if (!located) return std::unexpected(located.error());
    return observeFillControl(s, located->backendNodeID, std::nullopt);
  });
  EXPECT_EQ(control,
            std::unexpected(observedRefusal(ObservedKind::controlObservationInvalid, "fill control metadata invalid")));
}

TEST_F(FillControlBed, AScopeWhoseFrameIsGoneFailsBeforeAnyElementIsResolved) {
  auto control = runWithin(std::chrono::seconds(3), [&](Session& s) -> std::expected<ObservedControl, Failure> {
    auto located = locate(s, {"#cross"}, "#frame-input");
    if (!located) return std::unexpected(located.error());
    auto removed =
        s.sendCommand("Runtime.evaluate", JsonObject{{"expression", "document.getElementById('cross').remove()"}});
    if (!removed) return std::unexpected(removed.error());
    chromium_->commands.clear();
    return observeFillControl(s, located->backendNodeID, located->scope);
  });
  ASSERT_FALSE(control);
  const auto kind = control.error().innermostFailure().kind();
  EXPECT_TRUE(kind == Failure::Case::stalePageReference || kind == Failure::Case::documentChanged)
      << control.error().code();
  EXPECT_TRUE(std::ranges::none_of(chromium_->commands, [](const auto& c) { return c.first == "DOM.resolveNode"; }));
}

TEST_F(FillControlBed, FoldsTheReleaseIntoTheOutcomeAndReleasesAfterAnUnexpectedError) {
  const auto releaseInvalid =
      observedRefusal(ObservedKind::objectCleanupFailed, "Runtime.releaseObject response invalid");
  struct Case {
    const char* name;
    const char* selector;
    bool throwOnScript;
    bool releaseAnswersMember;
    std::expected<ObservedControl, Failure> expected;
  };
  const std::vector<Case> cases = {
      {"release failed after a success", "#short", false, true, std::unexpected(releaseInvalid)},
      {"release failed after a refusal", "#readonly", false, true,
       std::unexpected(Failure::withCleanupFailure(observedRefusal(ObservedKind::readOnly, "DOM control is read-only"),
                                                   "Runtime.releaseObject", releaseInvalid))},
      {"script call threw", "#short", true, false,
       std::unexpected(
           observedRefusal(ObservedKind::controlObservationInvalid, "unexpected fill control observation failure"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto located = run([&](Session& s) { return locate(s, {}, c.selector, false); });
    ASSERT_TRUE(located) << located.error().code();
    auto connection = scripted(
        [&](const testing::ScriptedPageCommand& command) -> std::optional<testing::ScriptedPageCommands::Answer> {
          if (c.throwOnScript && command.method == "Runtime.callFunctionOn")
            throw std::runtime_error("connection lost");
          if (c.releaseAnswersMember && command.method == "Runtime.releaseObject") {
            return Json(JsonObject{{"released", true}});
          }
          return std::nullopt;
        });
    auto control =
        run([&](Session& s) { return observeFillControl(s, located->backendNodeID, std::nullopt); }, &connection);
    EXPECT_EQ(control, c.expected);
    // Released whatever the body's outcome, once, as the last command about the element.
    const auto methods = connection.methods();
    EXPECT_EQ(std::ranges::count(methods, "Runtime.releaseObject"), 1);
    EXPECT_EQ(methods.back(), "Runtime.releaseObject");
  }
}

}  // namespace
}  // namespace browser_provider
