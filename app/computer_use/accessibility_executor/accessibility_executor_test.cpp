// Scenarios of one action through the executor on a simulated target on the virtual clock: the flow's
// own failures, the preparations of presses, the dispatch, and the reveal with its verification read.
#include "app/computer_use/accessibility_executor/accessibility_executor.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

#include "app/computer_use/accessibility_reader/element_facts.hpp"
#include "app/computer_use/accessibility_reader/reader_fixture.hpp"
#include "app/computer_use/action_pause/testing/virtual_pause.hpp"
#include "app/computer_use/element_model/element_digests.hpp"
#include "app/computer_use/element_model/macos_computer_element_candidate.hpp"
#include "app/computer_use/reveal_page_scroll/testing/reveal_page_scroller_collaborators.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using Operation = ComputerAccessibilityActionOperation;
using FailureCase = ComputerAccessibilityFailure::Case;
using InspectCase = ComputerInspectFailure::Case;

// The foreground preparation of a desktop that has one; `onPrepare` is what bringing the window up does.
class ScriptedForeground final : public MacOSComputerForegroundPreparing {
 public:
  std::expected<Moment, std::string> prepare(std::int32_t, std::uint32_t) const override {
    ++prepared;
    if (onPrepare) onPrepare();
    return Moment{};
  }
  std::function<void()> onPrepare;
  mutable int prepared = 0;
};

class AccessibilityExecutorTest : public ReaderFixture {
 protected:
  static constexpr platform::DesktopRect kWindowFrame{100, 50, 800, 600};

  // The test's parent: a live process other than this one, whose windows are never acted on.
  AccessibilityExecutorTest() : ReaderFixture(static_cast<std::int32_t>(::getppid())) {
    window = element("AXWindow");
    accessibility.setWindowNumber(window, kWindow);
    accessibility.setAttribute(application, "AXWindows", Value::elements({window}));
    place(window, kWindowFrame);
    label = element("AXStaticText");
    button = pressable("AXButton", "Go");
    place(button, {140, 90, 60, 20});
    accessibility.setAttribute(window, "AXChildren", Value::elements({label, button}));
  }

  void place(const Element& placed, platform::DesktopRect frame) {
    accessibility.setAttribute(placed, "AXPosition", Value::point({frame.x, frame.y}));
    accessibility.setAttribute(placed, "AXSize", Value::size({frame.width, frame.height}));
  }
  // An enabled element whose presses are counted.
  Element pressable(std::string_view role, std::string title) {
    const auto made = element(role);
    accessibility.setAttribute(made, "AXTitle", Value::string(std::move(title)));
    accessibility.setAttribute(made, "AXEnabled", Value::boolean(true));
    accessibility.setActions(made, {"AXPress"});
    accessibility.setActionEffect(made, "AXPress", [this] {
      ++presses;
      return platform::AccessibilityResult<void>{};
    });
    return made;
  }
  // The menu bar of the application (`menuBar`) with one item, "m/0".
  Element menuItem() {
    menuBar = element("AXMenuBar");
    const auto item = pressable("AXMenuBarItem", "File");
    accessibility.setAttribute(application, "AXMenuBar", Value::element(menuBar));
    accessibility.setAttribute(menuBar, "AXChildren", Value::elements({item}));
    return item;
  }

  // The action aimed at the element the id names now, signed as the model saw it.
  ComputerAccessibilityAction aimed(Operation kind, const std::string& idText, const Element& at) {
    const auto facts = readElementFacts(at, plainReader(), with.directions);
    EXPECT_TRUE(facts);
    const auto id = ComputerAccessibilityElementID::parse(idText);
    EXPECT_TRUE(id);
    ComputerAccessibilityAction action(
        ComputerAccessibilityActionTarget{ComputerAccessibilityActionTarget::Direct{
            *id, elementSignature(kWindow, idText, facts.value_or(MacOSComputerElementFacts{}))}},
        kind);
    if (kind == Operation::performAction) action.actionName = ComputerAccessibilityActionName::parse("press");
    return action;
  }
  ComputerAccessibilityAction press(const std::string& idText, const Element& at) {
    return aimed(Operation::performAction, idText, at);
  }

  std::expected<MacOSComputerAccessibilityExecution, ComputerAccessibilityFailure> execute(
      const ComputerAccessibilityAction& action, bool allowsPreparation = true, bool clickRoute = false) {
    MacOSComputerAccessibilityExecutor executor({accessibility, clock, with.own, with.windows, with.paths, with.directions,
                                                 *foreground, with.operations, {pause, with.pathReader, with.scroller}});
    return executor.execute(action, {kIndex, kIndex, kWindow, targetProcess, clickRoute, {}}, allowsPreparation);
  }
  static std::string described(const std::expected<MacOSComputerAccessibilityExecution, ComputerAccessibilityFailure>& result) {
    return result ? "succeeded" : foundation::writeJson(result.error().jsonValue()).value_or("?");
  }

  static constexpr std::int64_t kIndex = 2;
  testing::RevealPageScrollerCollaborators with{accessibility, clock, windowServer};
  VirtualActionPause pause{clock};
  MacOSComputerNoForegroundPreparation noForeground;
  const MacOSComputerForegroundPreparing* foreground = &noForeground;
  Element window;
  Element menuBar;
  Element label;
  Element button;
  int presses = 0;
};

TEST_F(AccessibilityExecutorTest, PressesTheElementItsIdNamesAndProducesNothingElse) {
  const auto result = execute(press("0/1", button));
  ASSERT_TRUE(result) << described(result);
  EXPECT_EQ(*result, MacOSComputerAccessibilityExecution{});
  EXPECT_EQ(presses, 1);
}

TEST_F(AccessibilityExecutorTest, RefusesTheActionBeforeTouchingTheElement) {
  struct Case {
    std::string name;
    std::function<ComputerAccessibilityAction()> action;
    FailureCase failure;
    std::optional<InspectCase> inspection;
  };
  const std::vector<Case> cases = {
      {"an alias is never executed",
       [] {
         ComputerAccessibilityAction action(
             ComputerAccessibilityActionTarget{ComputerAccessibilityActionTarget::Alias{"e4"}}, Operation::performAction);
         return action;
       },
       FailureCase::unresolvedElementID, std::nullopt},
      {"the agent's own window",
       [this] {
         auto action = press("0/1", button);
         with.own.processID = targetProcess;
         return action;
       },
       FailureCase::prerequisite, InspectCase::selfApplicationUnsupported},
      {"the window's element is gone",
       [this] {
         auto action = press("0/1", button);
         accessibility.setAttribute(application, "AXWindows", Value::elements({}));
         return action;
       },
       FailureCase::prerequisite, InspectCase::accessibilityWindowMissing},
      {"nothing at the path any more",
       [this] {
         auto action = press("0/1", button);
         accessibility.setAttribute(window, "AXChildren", Value::elements({button}));
         return action;
       },
       FailureCase::prerequisite, InspectCase::elementUnavailable},
      {"another element at the path",
       [this] {
         auto action = press("0/1", button);
         const auto other = element("AXButton");
         accessibility.setAttribute(other, "AXTitle", Value::string("Delete"));
         accessibility.setActions(other, {"AXPress"});
         accessibility.setAttribute(window, "AXChildren", Value::elements({label, other}));
         return action;
       },
       FailureCase::elementChanged, std::nullopt},
      {"the element shows something else now",
       [this] {
         auto action = press("0/1", button);
         accessibility.setAttribute(button, "AXTitle", Value::string("Gone"));
         return action;
       },
       FailureCase::elementChanged, std::nullopt},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    accessibility.setAttribute(application, "AXWindows", Value::elements({window}));
    accessibility.setAttribute(window, "AXChildren", Value::elements({label, button}));
    accessibility.setAttribute(button, "AXTitle", Value::string("Go"));
    with.own.processID = 0;
    presses = 0;
    const auto result = execute(testCase.action());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, testCase.failure) << described(result);
    EXPECT_EQ(result.error().failedIndex, kIndex);
    EXPECT_EQ(result.error().actionsAccepted, kIndex);
    EXPECT_EQ(result.error().windowID, kWindow);
    EXPECT_EQ(result.error().inspection ? std::optional(result.error().inspection->kind) : std::nullopt,
              testCase.inspection);
    EXPECT_EQ(presses, 0);
  }
}

TEST_F(AccessibilityExecutorTest, AnUnansweringTargetRunsOutOfTheActionsTenSeconds) {
  auto action = press("0/1", button);
  accessibility.setCallLatency(targetProcess, 900ms);
  const auto started = clock.now();
  const auto result = execute(action);
  ASSERT_FALSE(result);
  ASSERT_TRUE(result.error().inspection) << described(result);
  EXPECT_EQ(result.error().inspection->kind, InspectCase::deadlineExceeded);
  EXPECT_LE(clock.now() - started, 13s);
  EXPECT_EQ(presses, 0);
}

TEST_F(AccessibilityExecutorTest, MenuBarPressesGoThroughTheForegroundPreparation) {
  const auto item = menuItem();
  struct Case {
    std::string name;
    bool hasForeground;
    std::function<void()> onPrepare;
    bool allowsPreparation;
    std::string outcome;
    int presses;
  };
  const std::vector<Case> cases = {
      {"no foreground preparation here", false, {}, true,
       R"({"actionAttempted":false,"actionsAccepted":2,"cause":{"detail":"foregroundPreparationUnavailable: window 77 of )"
       "process " + std::to_string(targetProcess) + R"( cannot be brought to the foreground for a press that opens a menu on this desktop; )"
       R"(press it with the pointer instead","stage":"menuBarForegroundPreparation"},"decisionRequired":true,"elementId":"m/0",)"
       R"("error":"activationFocusFailed","failedIndex":2,"focusMayHaveChanged":true,"windowId":77})",
       0},
      {"pressed once, by the nested execution", true, {}, true, "succeeded", 1},
      {"disabled by the preparation", true,
       [&] { accessibility.setAttribute(item, "AXEnabled", Value::boolean(false)); }, true, "operationUnavailable", 0},
      {"renamed by the preparation", true,
       [&] { accessibility.setAttribute(item, "AXTitle", Value::string("Edit")); }, true, "elementChanged", 0},
      {"no preparation asked", false, {}, false, "succeeded", 1},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    accessibility.setAttribute(item, "AXEnabled", Value::boolean(true));
    accessibility.setAttribute(item, "AXTitle", Value::string("File"));
    presses = 0;
    ScriptedForeground scripted;
    scripted.onPrepare = testCase.onPrepare;
    foreground = testCase.hasForeground ? static_cast<const MacOSComputerForegroundPreparing*>(&scripted)
                                        : &noForeground;
    const auto result = execute(press("m/0", item), testCase.allowsPreparation);
    EXPECT_EQ(presses, testCase.presses);
    if (testCase.outcome == "succeeded") {
      ASSERT_TRUE(result) << described(result);
      EXPECT_EQ(result->menuPreparation,
                testCase.allowsPreparation ? std::optional<std::int64_t>(kIndex) : std::nullopt);
    } else if (testCase.outcome.starts_with("{")) {
      EXPECT_EQ(described(result), testCase.outcome);
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(foundation::caseName(result.error().kind), testCase.outcome);
      if (result.error().kind == FailureCase::operationUnavailable) {
        EXPECT_EQ(result.error().operation, "menuBarItemDisabledAfterForegroundPreparation");
      }
    }
  }
}

// An alias's resolution hands over the live element it found: the executor acts on that element while it
// lies under the id's root, wherever it moved there, and on nothing else at the id's path.
TEST_F(AccessibilityExecutorTest, AnElementKeptByItsResolutionIsActedOnWhereverItMovedAndNothingTakesItsPlace) {
  struct Case {
    std::string name;
    std::function<void()> change;  // after the resolution
    std::string outcome;
    int presses;
  };
  const std::vector<Case> cases = {
      {"moved to another position in the window",
       [&] {
         accessibility.setAttribute(button, "AXParent", Value::element(window));
         accessibility.setAttribute(window, "AXChildren", Value::elements({button, label}));
       },
       "succeeded", 1},
      {"gone from the window, an equal button in its place",
       [&] {
         // The application no longer knows the button's parent: it left the tree.
         accessibility.setAttributeError(button, "AXParent", platform::AccessibilityError::invalidUIElement);
         const auto equal = pressable("AXButton", "Go");
         place(equal, {140, 90, 60, 20});
         accessibility.setAttribute(equal, "AXParent", Value::element(window));
         accessibility.setAttribute(window, "AXChildren", Value::elements({label, equal}));
       },
       "elementUnavailable", 0},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    accessibility.setAttribute(window, "AXChildren", Value::elements({label, button}));
    presses = 0;
    auto action = press("0/1", button);
    action.retainedIdentity = MacOSComputerNativeElementIdentity::retaining(button);
    testCase.change();
    const auto result = execute(action);
    EXPECT_EQ(presses, testCase.presses);
    if (testCase.outcome == "succeeded") {
      EXPECT_TRUE(result) << described(result);
    } else {
      ASSERT_FALSE(result);
      ASSERT_TRUE(result.error().inspection) << described(result);
      EXPECT_EQ(foundation::caseName(result.error().inspection->kind), testCase.outcome);
    }
  }
}

// The window's coming forward may reorder its menu bar; the item pressed is the one found before it.
TEST_F(AccessibilityExecutorTest, APressAfterTheForegroundPreparationFindsTheItemFoundBeforeIt) {
  const auto item = menuItem();
  ScriptedForeground scripted;
  scripted.onPrepare = [&] {
    const auto inserted = element("AXMenuBarItem");
    accessibility.setAttribute(inserted, "AXTitle", Value::string("Edit"));
    accessibility.setAttribute(item, "AXParent", Value::element(menuBar));
    accessibility.setAttribute(menuBar, "AXChildren", Value::elements({inserted, item}));
  };
  foreground = &scripted;
  const auto result = execute(press("m/0", item));
  ASSERT_TRUE(result) << described(result);
  EXPECT_EQ(result->menuPreparation, kIndex);
  EXPECT_EQ(presses, 1);
}

// Records the activation waits it is asked for; ends none of them early.
class CountingActivationPause final : public MacOSComputerActionPause {
 public:
  bool pause(std::chrono::nanoseconds, const std::stop_token&) const override {
    ++pauses;
    return true;
  }
  mutable int pauses = 0;
};

TEST_F(AccessibilityExecutorTest, MenuBarPressesActivateTheirWindowThroughTheWindowManager) {
  const auto item = menuItem();
  windowServer.addWindow({.windowID = 78, .ownerProcessID = targetProcess + 1, .bounds = {0, 0, 100, 100}});
  CountingActivationPause activationPause;
  const MacOSComputerExactWindowForegroundPreparer preparer(windowServer, activationPause);
  const MacOSComputerExactWindowForegroundPreparation exact(preparer);
  foreground = &exact;

  ASSERT_EQ(windowServer.activateWindow(78), 0);
  presses = 0;
  const auto pressed = execute(press("m/0", item));
  ASSERT_TRUE(pressed) << described(pressed);
  EXPECT_EQ(windowServer.activeWindow(), kWindow);
  EXPECT_EQ(presses, 1);

  ASSERT_EQ(windowServer.activateWindow(78), 0);
  windowServer.failNextCalls(platform::SimulatedDesktopOperation::activateWindow, 77);
  presses = 0;
  const auto refused = execute(press("m/0", item));
  ASSERT_FALSE(refused);
  const std::string detail = R"("detail":"foregroundActivationMessageRejected: the window manager refused to activate )"
                             "window 77 of process " + std::to_string(targetProcess) + R"x( (status 77)")x";
  EXPECT_NE(described(refused).find(detail), std::string::npos) << described(refused);
  EXPECT_EQ(presses, 0);
}

// A menu opened behind another window would take the person's pointer and keyboard there: a press that
// opens one brings its window to the front first, a press of anything else leaves the active window be.
TEST_F(AccessibilityExecutorTest, PressesThatOpenAMenuInTheWindowActivateItFirst) {
  windowServer.addWindow({.windowID = 78, .ownerProcessID = targetProcess + 1, .bounds = {0, 0, 100, 100}});
  CountingActivationPause activationPause;
  const MacOSComputerExactWindowForegroundPreparer preparer(windowServer, activationPause);
  const MacOSComputerExactWindowForegroundPreparation exact(preparer);
  foreground = &exact;
  struct Case {
    std::string role;
    bool opensAMenu;
  };
  for (const auto& testCase : {Case{"AXComboBox", true}, Case{"AXMenuButton", true}, Case{"AXMenu", true},
                               Case{"AXButton", false}, Case{"AXCheckBox", false}}) {
    SCOPED_TRACE(testCase.role);
    const auto control = pressable(testCase.role, "Fruit");
    place(control, {140, 120, 60, 20});
    accessibility.setAttribute(window, "AXChildren", Value::elements({label, button, control}));
    ASSERT_EQ(windowServer.activateWindow(78), 0);
    presses = 0;
    const auto pressed = execute(press("0/2", control));
    ASSERT_TRUE(pressed) << described(pressed);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(windowServer.activeWindow(), testCase.opensAMenu ? kWindow : 78);
    EXPECT_EQ(pressed->menuPreparation, testCase.opensAMenu ? std::optional<std::int64_t>(kIndex) : std::nullopt);
  }

  // Where the window cannot come to the front, nothing is pressed.
  windowServer.failNextCalls(platform::SimulatedDesktopOperation::activateWindow, 77);
  const auto combo = pressable("AXComboBox", "Colour");
  place(combo, {140, 150, 60, 20});
  accessibility.setAttribute(window, "AXChildren", Value::elements({label, button, combo}));
  presses = 0;
  const auto refused = execute(press("0/2", combo));
  ASSERT_FALSE(refused);
  EXPECT_NE(described(refused).find(R"("stage":"menuForegroundPreparation")"), std::string::npos) << described(refused);
  EXPECT_EQ(presses, 0);
}

TEST_F(AccessibilityExecutorTest, AClickRoutedPressOnATabletToolkitApplicationIsRefusedUnattempted) {
  struct Case {
    std::string name;
    std::optional<bool> exhibits;
    bool clickRoute;
    bool pressed;
  };
  const std::vector<Case> cases = {
      {"no such behaviour reported", std::nullopt, true, true},
      {"reported false", false, true, true},
      {"reported, but not a click", true, false, true},
      {"reported for a click", true, true, false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    presses = 0;
    if (testCase.exhibits) {
      accessibility.setAttribute(application, "_AXExhibitsMacCatalystBehavior", Value::boolean(*testCase.exhibits));
    }
    const auto result = execute(press("0/1", button), true, testCase.clickRoute);
    EXPECT_EQ(presses, testCase.pressed ? 1 : 0);
    if (testCase.pressed) {
      EXPECT_TRUE(result) << described(result);
    } else {
      EXPECT_EQ(described(result),
                R"({"actionAttempted":false,"actionsAccepted":2,"cause":{"error":"frameworkUnavailable"},)"
                R"("decisionRequired":true,"elementId":"0/1","error":"activationFocusFailed","failedIndex":2,)"
                R"("focusMayHaveChanged":true,"windowId":77})");
    }
  }
}

TEST_F(AccessibilityExecutorTest, RevealsOnlyWhatAFreshReadFindsVisible) {
  struct Case {
    std::string name;
    std::vector<std::string> actions;
    std::optional<platform::AccessibilityError> scrollAnswer;
    platform::DesktopRect frameAfter;
    bool replacedAfter;
    std::string outcome;
    std::size_t pauses;
  };
  const std::vector<Case> cases = {
      {"visible, nothing offered", {}, std::nullopt, {140, 90, 60, 20}, false, "revealed", 0},
      {"scrolled into view", {"AXScrollToVisible"}, std::nullopt, {140, 90, 60, 20}, false, "revealed", 1},
      {"cannot complete still counts", {"AXScrollToVisible"}, platform::AccessibilityError::cannotComplete,
       {140, 90, 60, 20}, false, "revealed", 1},
      {"action unsupported fails at once", {"AXScrollToVisible"}, platform::AccessibilityError::actionUnsupported,
       {140, 90, 60, 20}, false, "operationFailed", 0},
      {"still below the window", {"AXScrollToVisible"}, std::nullopt, {140, 900, 60, 20}, false, "revealUnverified",
       1},
      {"no real frame", {}, std::nullopt, {140, 90, 0, 20}, false, "revealUnverified", 0},
      {"another element at the path", {"AXScrollToVisible"}, std::nullopt, {140, 90, 60, 20}, true,
       "postActionObservationFailed", 1},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    accessibility.setAttribute(window, "AXChildren", Value::elements({label, button}));
    place(button, {140, 900, 60, 20});
    if (testCase.actions.empty()) place(button, testCase.frameAfter);
    accessibility.setActions(button, testCase.actions);
    accessibility.setActionEffect(button, "AXScrollToVisible", [&, testCase]() -> platform::AccessibilityResult<void> {
      place(button, testCase.frameAfter);
      if (testCase.replacedAfter) {
        accessibility.setAttribute(window, "AXChildren", Value::elements({label, element("AXButton")}));
      }
      if (testCase.scrollAnswer) return std::unexpected(*testCase.scrollAnswer);
      return {};
    });
    pause.pauses.clear();
    const auto result = execute(aimed(Operation::reveal, "0/1", button));
    EXPECT_EQ(pause.pauses, std::vector<std::chrono::nanoseconds>(testCase.pauses, 150ms));
    if (testCase.outcome == "revealed") {
      ASSERT_TRUE(result) << described(result);
      ASSERT_TRUE(result->revealed);
      EXPECT_EQ(*result->revealed, (ComputerAccessibilityRevealedElement{kIndex, "0/1", {40, 40, 60, 20}}));
      continue;
    }
    ASSERT_FALSE(result);
    EXPECT_EQ(foundation::caseName(result.error().kind), testCase.outcome) << described(result);
    const bool acted = !testCase.actions.empty() && testCase.outcome != "operationFailed";
    EXPECT_EQ(result.error().actionsAccepted, kIndex + (acted ? 1 : 0));
    if (testCase.outcome == "revealUnverified") {
      const auto expected = testCase.frameAfter.width > 0
                                ? std::optional(ComputerWindowLocalBounds{40, 850, 60, 20})
                                : std::nullopt;
      EXPECT_EQ(result.error().bounds, expected);
    }
    if (testCase.outcome == "postActionObservationFailed") {
      ASSERT_TRUE(result.error().inspection);
      EXPECT_EQ(result.error().inspection->kind, InspectCase::elementUnavailable);
    }
  }
}

TEST_F(AccessibilityExecutorTest, PagesTheScrollAreaHoldingTheElementAtMostSixteenTimes) {
  struct Case {
    std::string name;
    double startY;
    double pageStep;      // how far a page moves the row up
    double barStep;       // how far a page moves the scroll bar
    std::string outcome;
    std::size_t pages;
    bool accepted;  // a page moved the content: a page at the boundary is no accepted scroll
  };
  const std::vector<Case> cases = {
      {"two pages down", 1600, 500, 0.25, "revealed", 2, true},
      {"at the boundary at once: nothing is pressed", 1600, 0, 0, "revealUnverified", 0, false},
      {"the bar moves, the row never shows", 1600, 0, 0.01, "revealUnverified", 16, true},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto area = element("AXScrollArea");
    place(area, kWindowFrame);
    const auto bar = element("AXScrollBar");
    accessibility.setAttribute(bar, "AXOrientation", Value::string("AXVerticalOrientation"));
    // A bar that never moves stands at its end already.
    double position = testCase.barStep == 0 ? 1 : 0;
    accessibility.setAttribute(bar, "AXValue", Value::real(position));
    accessibility.setAttribute(area, "AXVerticalScrollBar", Value::element(bar));
    const auto row = element("AXRow");
    accessibility.setAttribute(row, "AXTitle", Value::string("far row"));
    place(row, {140, testCase.startY, 60, 20});
    accessibility.setAttribute(area, "AXChildren", Value::elements({row}));
    accessibility.setAttribute(window, "AXChildren", Value::elements({label, area}));
    accessibility.setActions(area, {"AXScrollDownByPage"});
    double y = testCase.startY;
    int pages = 0;
    accessibility.setActionEffect(area, "AXScrollDownByPage", [&, testCase] {
      ++pages;
      y -= testCase.pageStep;
      position += testCase.barStep;
      place(row, {140, y, 60, 20});
      accessibility.setAttribute(bar, "AXValue", Value::real(position));
      return platform::AccessibilityResult<void>{};
    });
    pause.pauses.clear();
    const auto result = execute(aimed(Operation::reveal, "0/1/0", row));
    EXPECT_EQ(pages, static_cast<int>(testCase.pages));
    if (testCase.outcome == "revealed") {
      ASSERT_TRUE(result) << described(result);
      EXPECT_EQ(result->revealed->bounds, (ComputerWindowLocalBounds{40, 550, 60, 20}));
      EXPECT_EQ(pause.pauses.size(), testCase.pages);
      continue;
    }
    ASSERT_FALSE(result);
    EXPECT_EQ(foundation::caseName(result.error().kind), testCase.outcome) << described(result);
    EXPECT_EQ(result.error().actionsAccepted, kIndex + (testCase.accepted ? 1 : 0));
    EXPECT_EQ(result.error().bounds, (ComputerWindowLocalBounds{40, y - kWindowFrame.y, 60, 20}));
  }
}

}  // namespace
}  // namespace wayfern
