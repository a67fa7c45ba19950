// The click target revalidation on the click sequence page in chromium: bindings made from the browser's
// own accessibility node, then checked after the page renamed, disabled or moved within its document.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "browser_provider/locator/click_sequence/click_target_revalidation.hpp"
#include "browser_provider/locator/element_objects/testing/element_object_page_bed.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using Session = CorvaneZurireviDebuggerPageSession;
using ElementResolutionKind = BrowserPageActionElementResolutionKind;

// Each test opens the click sequence page itself, some once for each case.
class ClickTargetRevalidation : public testing::ElementObjectPageBed {
 protected:
  void SetUp() override {}

  // A binding of the element as a snapshot would make it: its accessibility node as the browser has it now.
  BrowserPageActionElementBinding bindingOf(const std::vector<std::string>& frames, const std::string& selector,
                                            ElementResolutionKind kind) {
    BrowserPageActionElementBinding binding;
    binding.resolutionKind = kind;
    auto made = run([&](Session& s) -> std::expected<void, Failure> {
      auto located = locate(s, frames, selector, false);
      if (!located) return std::unexpected(located.error());
      auto mainFrame = fetchFrameTree(s);
      if (!mainFrame) return std::unexpected(mainFrame.error());
      binding.target = s.target();
      binding.mainFrame = *mainFrame;
      binding.backendDOMNodeID = located->backendNodeID;
      binding.frameScope = located->scope;
      auto answer = s.sendCommand("Accessibility.getPartialAXTree",
                                  foundation::JsonObject{{"backendNodeId", binding.backendDOMNodeID},
                                                         {"fetchRelatives", false}},
                                  std::nullopt, {}, located->route());
      if (!answer) return std::unexpected(answer.error());
      auto element = readRequestedAXNode(*answer, binding.backendDOMNodeID);
      if (!element) return std::unexpected(element.error());
      binding.accessibilityNodeID = element->accessibilityNodeID;
      binding.role = element->role;
      binding.name = element->name;
      return {};
    });
    EXPECT_TRUE(made) << (made ? "" : made.error().code());
    return binding;
  }
};

TEST_F(ClickTargetRevalidation, AChangedElementIsStaleBeforeAndAClickFailureJustBeforeTheClick) {
  BrowserProgramActionApprovalRequest approval;
  approval.method = "browser.page.click";
  approval.operationDigest = std::string(64, 'd');
  // A stale element: `code` becomes a stale approval before and a click failure just before the click. A
  // disabled one fails as a click failure both times.
  struct Case {
    const char* name;
    std::vector<std::string> frames;
    std::string selector;
    std::string change;  // run in the element's document
    std::string code;    // empty: no failure
  };
  const auto disabled = Failure::pageClickFailed(BrowserPageClickFailureKind::disabled,
                                                 "fresh accessibility state is disabled", false, false);
  const Case cases[] = {
      {"unchanged", {}, "#still", "", ""},
      {"renamed", {}, "#still", "document.getElementById('still').textContent = 'Moved'",
       "browserProgram.stalePageReference"},
      {"disabled", {}, "#still", "document.getElementById('still').disabled = true", disabled.code()},
      {"renamed in a frame of another site", {"#frame"}, "#inner",
       "document.getElementById('inner').textContent = 'Other'", "browserProgram.stalePageReference"},
      {"navigated", {}, "#still", "history.pushState({}, '', '#elsewhere'); true", "browserProgram.documentChanged"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    openPage("click_sequence.html");
    const auto binding = bindingOf(test.frames, test.selector, ElementResolutionKind::snapshotReference);
    if (!test.change.empty()) {
      if (test.frames.empty()) {
        (void)evaluateInPage(test.change);
      } else {
        (void)evaluateIn(test.frames, test.change);
      }
    }
    auto before = run([&](Session& s) { return revalidateClickTarget(s, binding, approval); });
    auto beforeDispatch = run([&](Session& s) { return revalidateClickTargetBeforeBackgroundDispatch(s, binding); });
    if (test.code.empty()) {
      EXPECT_TRUE(before) << before.error().code();
      EXPECT_TRUE(beforeDispatch) << beforeDispatch.error().code();
      continue;
    }
    const bool isDisabled = test.code == disabled.code();
    const auto stale = Failure::actionApprovalStale(approval.method, approval.operationDigest, test.code,
                                                    binding.target.jsonValue());
    const auto changed = Failure::pageClickFailed(BrowserPageClickFailureKind::notVisibleOrStable,
                                                  "target changed before background input dispatch: " + test.code,
                                                  false, false);
    EXPECT_EQ(before, std::unexpected(isDisabled ? disabled : stale)) << (before ? "" : before.error().code());
    EXPECT_EQ(beforeDispatch, std::unexpected(isDisabled ? disabled : changed))
        << (beforeDispatch ? "" : beforeDispatch.error().code());
  }
}

TEST_F(ClickTargetRevalidation, ASameDocumentNavigationPassesOnlyTheRefreshingCheck) {
  openPage("click_sequence.html");
  const auto binding = bindingOf({}, "#still", ElementResolutionKind::snapshotReference);
  (void)evaluateInPage("history.pushState({}, '', '#later'); true");
  auto refreshed = run([&](Session& s) { return revalidateElementBinding(s, binding, true); });
  ASSERT_TRUE(refreshed) << refreshed.error().code();
  EXPECT_TRUE(refreshed->mainFrame.url.ends_with("#later")) << refreshed->mainFrame.url;
  EXPECT_EQ(refreshed->mainFrame.loaderID, binding.mainFrame.loaderID);
  auto strict = run([&](Session& s) { return revalidateElementBinding(s, binding, false); });
  ASSERT_FALSE(strict);
  EXPECT_EQ(strict.error(), Failure::documentChanged());
}

TEST_F(ClickTargetRevalidation, ALocatorBindingIsNeverCheckedAgainstTheAccessibilityTree) {
  openPage("click_sequence.html");
  auto binding = bindingOf({}, "#still", ElementResolutionKind::locator);
  binding.name = "Not the button's name";
  auto noted = scripted([](const auto&) { return std::optional<testing::ScriptedPageCommands::Answer>(); });
  const BrowserProgramActionApprovalRequest approval;
  auto checked = run([&](Session& s) { return revalidateClickTarget(s, binding, approval); }, &noted);
  EXPECT_TRUE(checked) << checked.error().code();
  EXPECT_EQ(std::ranges::count(noted.methods(), "Accessibility.getPartialAXTree"), 0);
}

}  // namespace
}  // namespace browser_provider
