// The element object primitives on a real page: elements of the top document and of a frame of another
// site resolved, run scripts on, focused and released in chromium.
#include <gtest/gtest.h>

#include "browser_provider/locator/element_objects/element_object_primitives.hpp"
#include "browser_provider/locator/element_objects/testing/element_object_page_bed.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;
using Session = CorvaneZurireviDebuggerPageSession;

class ElementObjectChromiumBed : public testing::ElementObjectPageBed {};

TEST_F(ElementObjectChromiumBed, FocusesAndReleasesElementsOfTheTopDocumentAndOfAFrameOfAnotherSite) {
  struct Case {
    const char* name;
    std::vector<std::string> frames;
    const char* selector;
    const char* focusParameter;
  };
  const Case cases[] = {
      {"top document", {}, "#plain", "backendNodeId"},
      {"frame of another site", {"#cross"}, "#frame-input", "objectId"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto instance = fillElementObjects();
    // In front of the browser only to note each command with its parameters.
    auto noted = scripted([](const auto&) { return std::optional<testing::ScriptedPageCommands::Answer>(); });
    std::size_t sentBefore = 0;
    std::optional<std::string> route;
    auto outcome = run(
        [&](Session& s) -> std::expected<JsonObject, Failure> {
          auto located = locate(s, c.frames, c.selector, false);
          if (!located) return std::unexpected(located.error());
          auto element = resolveElementObject(s, instance, located->backendNodeID, located->scope);
          if (!element) return std::unexpected(element.error());
          route = element->route;
          EXPECT_EQ(route, located->route());
          sentBefore = noted.commands.size();
          auto focused = focusElementObject(s, instance, located->backendNodeID, located->scope, *element);
          // The script's document test holds in the element's own frame, after the frame rewrite.
          auto answer = callElementScript(
              s, *element,
              {"function () { const view = this.ownerDocument.defaultView; "
               "return { top: !!view && view === view.top, focused: this.ownerDocument.activeElement === this }; }",
               std::nullopt, false});
          auto released = releaseElementObject(s, instance, *element);
          EXPECT_FALSE(released) << released->code();
          // Released, the object is gone: a script on it is refused.
          auto after = callElementScript(s, *element, {"function () { return {}; }", std::nullopt, false});
          EXPECT_FALSE(after);
          if (!focused) return std::unexpected(focused.error());
          if (!answer) return std::unexpected(answer.error());
          return readCallFunctionValue(instance, *answer, "focus check");
        },
        &noted);
    // Every command about the element went on its frame's route; the focus named it as its kind of element.
    std::size_t focuses = 0;
    for (auto at = sentBefore; at < noted.commands.size(); ++at) {
      const auto& command = noted.commands[at];
      if (command.method == "DOM.focus") {
        ++focuses;
        EXPECT_EQ(command.parameters.ifObject()->size(), 1u);
        EXPECT_NE(command.parameters.find(c.focusParameter), nullptr);
      }
      if (command.method == "DOM.focus" || command.method == "Runtime.callFunctionOn" ||
          command.method == "Runtime.releaseObject") {
        EXPECT_EQ(command.sessionID, route) << command.method;
      }
    }
    EXPECT_EQ(focuses, 1u);
    ASSERT_TRUE(outcome) << outcome.error().code();
    EXPECT_EQ(*outcome, (JsonObject{{"top", true}, {"focused", true}}));
  }
}

// The frame of a resolved element goes away: the focus reports it as the action's focus failure, and the
// release that follows fails on the gone frame's route instead of passing unnoticed.
TEST_F(ElementObjectChromiumBed, AFrameRemovedAfterResolutionFailsTheFocusAndTheRelease) {
  const auto instance = fillElementObjects();
  std::optional<Failure> released;
  auto focused = runWithin(std::chrono::seconds(3), [&](Session& s) -> std::expected<void, Failure> {
    auto located = locate(s, {"#cross"}, "#frame-input");
    if (!located) return std::unexpected(located.error());
    auto element = resolveElementObject(s, instance, located->backendNodeID, located->scope);
    if (!element) return std::unexpected(element.error());
    auto removed =
        s.sendCommand("Runtime.evaluate", JsonObject{{"expression", "document.getElementById('cross').remove()"}});
    if (!removed) return std::unexpected(removed.error());
    auto outcome = focusElementObject(s, instance, located->backendNodeID, located->scope, *element);
    released = releaseElementObject(s, instance, *element);
    return outcome;
  });
  ASSERT_FALSE(focused);
  const auto& failure = focused.error().innermostFailure();
  ASSERT_EQ(failure.kind(), Failure::Case::pageFillFailed);
  const auto& payload = failure.payloadAs<FillFailurePayload>();
  EXPECT_EQ(payload.kind, BrowserPageFillFailureKind::focusDispatchFailed);
  EXPECT_TRUE(payload.evidence.starts_with("DOM.focus: browserProgram.")) << payload.evidence;
  EXPECT_FALSE(payload.inputDispatched);
  ASSERT_TRUE(released);
  EXPECT_EQ(released->innermostFailure().payloadAs<FillFailurePayload>().kind,
            BrowserPageFillFailureKind::objectCleanupFailed);
}

}  // namespace
}  // namespace browser_provider
