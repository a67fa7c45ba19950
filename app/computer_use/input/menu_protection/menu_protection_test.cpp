#include "app/computer_use/input/menu_protection/menu_protection.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/input/menu_protection/testing/simulated_menu_event_taps.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/json/json_text.hpp"
#include "platform/accessibility/simulated/simulated_accessibility.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern {
namespace {

using Identity = MacOSComputerProcessInstanceIdentity;
using Event = MacOSComputerMenuTappedEvent;
using Call = platform::SimulatedAccessibilityCall;
using Error = platform::AccessibilityError;

constexpr std::int32_t kApplication = 500;
constexpr std::int32_t kMenuProcess = 501;
constexpr std::int32_t kThirdProcess = 502;
constexpr std::uint32_t kApplicationWindow = 10;
constexpr std::uint32_t kMenuWindow = 11;
constexpr std::uint32_t kThirdWindow = 12;

ComputerToolCallScope turnScope(int thread, const std::string& turn, int generation = 1) {
  return ComputerToolCallScope::runtime(AgentRuntimeGeneration{*foundation::Uuid::parse(
                                            "00000000-0000-0000-0000-00000000000" + std::to_string(generation))},
                                        *ThreadID::initValidatingAppServerValue("thread-" + std::to_string(thread)),
                                        *AgentTurnID::initValidatingAppServerValue(turn));
}

std::string text(const std::optional<foundation::Json>& counts) {
  return counts ? foundation::writeJson(*counts).value_or("?") : "none";
}

class MenuProtectionTest : public ::testing::Test {
 protected:
  MenuProtectionTest() {
    application = accessibility.addApplication(kApplication);
    accessibility.addApplication(kMenuProcess);
    ownMenu = accessibility.addElement(kApplication, "AXMenu");
    foreignMenu = accessibility.addElement(kMenuProcess, "AXMenu");
    for (const auto& [window, owner] : {std::pair{kApplicationWindow, kApplication}, std::pair{kMenuWindow, kMenuProcess},
                                        std::pair{kThirdWindow, kThirdProcess}}) {
      desktop.addWindow({.windowID = window, .ownerProcessID = owner, .bounds = {0, 0, 100, 100}});
    }
    identities[kApplication] = first;
  }

  void openMenu(const platform::AccessibilityElement& menu) { accessibility.postNotification(application, "AXMenuOpened", menu); }
  void closeMenu(const platform::AccessibilityElement& menu) { accessibility.postNotification(application, "AXMenuClosed", menu); }
  bool click(std::int32_t tapped, std::optional<std::int64_t> window) {
    return taps.post(tapped, Event{menu_tap_event::leftMouseDown, window});
  }
  std::string counts(const ComputerToolCallScope& asked) { return text(protection.observationCounts(kApplication, asked)); }

  const Identity first{kApplication, 100, 1};
  const Identity restarted{kApplication, 200, 2};
  const ComputerToolCallScope scope = turnScope(1, "turn-a");
  foundation::VirtualClock clock;
  platform::SimulatedDesktop desktop{&clock};
  platform::SimulatedAccessibility accessibility{&clock, &desktop};
  testing::SimulatedMenuEventTaps taps;
  std::map<std::int32_t, Identity> identities;
  MacOSComputerMenuProtection protection{
      {accessibility, taps, desktop,
       [this](std::int32_t processID) -> std::expected<Identity, platform::ProcessIdentityReadFailure> {
         const auto found = identities.find(processID);
         if (found == identities.end()) return std::unexpected(platform::ProcessIdentityReadFailure{processID, 3});
         return found->second;
       }},
      [](std::function<void()> job) { job(); }};
  platform::AccessibilityElement application;
  platform::AccessibilityElement ownMenu;
  platform::AccessibilityElement foreignMenu;
};

TEST_F(MenuProtectionTest, CountsNothingUntilAMenuOpensThenEveryMenuAndSwallowedClick) {
  EXPECT_EQ(protection.warning(first, scope), std::nullopt);
  EXPECT_EQ(counts(scope), "none");
  EXPECT_EQ(accessibility.messagingTimeout(application), std::chrono::milliseconds(100));

  openMenu(ownMenu);
  EXPECT_EQ(taps.liveTapCount(kApplication), 1u) << "a menu of the application's own process takes one tap";
  EXPECT_TRUE(click(kApplication, kThirdWindow)) << "a click on a third process's window is swallowed";
  EXPECT_FALSE(click(kApplication, kApplicationWindow));
  EXPECT_FALSE(click(kApplication, std::nullopt)) << "no window number";
  EXPECT_FALSE(click(kApplication, 999)) << "a window with no record";
  EXPECT_FALSE(taps.post(kApplication, Event{5, kThirdWindow})) << "mouse moves are not tapped";
  EXPECT_EQ(counts(scope), R"({"activeTapCount":1,"closedCount":0,"openedCount":1,"suppressedCount":1})");

  closeMenu(ownMenu);
  EXPECT_EQ(taps.liveTapCount(kApplication), 0u);
  EXPECT_FALSE(click(kApplication, kThirdWindow)) << "no tap while no menu is open";
  EXPECT_EQ(counts(scope), R"({"activeTapCount":0,"closedCount":1,"openedCount":1,"suppressedCount":1})");
  EXPECT_EQ(protection.warning(first, scope), std::nullopt);
}

// GTK 3 shows a menu's items that have submenus (menus to AT-SPI) as the menu opens, and hides them as
// it closes: one menu, one opening and one closing. A submenu opening among them is an opening of its own.
TEST_F(MenuProtectionTest, TheMenusOfOneParentAnnouncedTogetherAreOneOpeningAndOneClosing) {
  const auto menuBarItem = accessibility.addElement(kApplication, "AXMenu");
  std::vector<platform::AccessibilityElement> items;
  for (int index = 0; index < 3; ++index) {
    items.push_back(accessibility.addElement(kApplication, "AXMenu"));
    accessibility.setAttribute(items.back(), "AXParent", platform::AccessibilityValue::element(menuBarItem));
  }
  const auto submenu = accessibility.addElement(kApplication, "AXMenu");
  accessibility.setAttribute(submenu, "AXParent", platform::AccessibilityValue::element(items.front()));
  EXPECT_EQ(protection.warning(first, scope), std::nullopt);

  for (const auto& item : items) openMenu(item);
  openMenu(items.back());
  EXPECT_EQ(counts(scope), R"({"activeTapCount":1,"closedCount":0,"openedCount":1,"suppressedCount":0})");
  openMenu(submenu);
  EXPECT_EQ(counts(scope), R"({"activeTapCount":1,"closedCount":0,"openedCount":2,"suppressedCount":0})");
  for (const auto& item : items) closeMenu(item);
  EXPECT_EQ(counts(scope), R"({"activeTapCount":0,"closedCount":1,"openedCount":2,"suppressedCount":0})");
  // Opened again, it counts again.
  openMenu(items.front());
  EXPECT_EQ(counts(scope), R"({"activeTapCount":1,"closedCount":1,"openedCount":3,"suppressedCount":0})");
  // A menu button (GTK 4 announces no closing of its menu) counts every opening.
  const auto bar = accessibility.addElement(kApplication, "AXGroup");
  const auto button = accessibility.addElement(kApplication, "AXMenuButton");
  accessibility.setAttribute(button, "AXParent", platform::AccessibilityValue::element(bar));
  openMenu(button);
  openMenu(button);
  EXPECT_EQ(counts(scope), R"({"activeTapCount":1,"closedCount":1,"openedCount":5,"suppressedCount":0})");
}

TEST_F(MenuProtectionTest, AMenuOfAnotherProcessTapsBothAndLetsEitherWindowPass) {
  protection.warning(first, scope);
  openMenu(foreignMenu);
  EXPECT_EQ(taps.liveTapCount(kApplication), 1u);
  EXPECT_EQ(taps.liveTapCount(kMenuProcess), 1u);
  EXPECT_FALSE(click(kApplication, kMenuWindow));
  EXPECT_FALSE(click(kMenuProcess, kApplicationWindow));
  EXPECT_TRUE(click(kMenuProcess, kThirdWindow));
  EXPECT_TRUE(click(kApplication, kThirdWindow));
  // A second menu without a close: the first menu's taps go before the new ones come.
  openMenu(ownMenu);
  EXPECT_EQ(taps.liveTapCount(kMenuProcess), 0u);
  EXPECT_EQ(counts(scope), R"({"activeTapCount":1,"closedCount":0,"openedCount":2,"suppressedCount":2})");
  // The open menu going away releases its tap, without counting a close.
  accessibility.destroyElement(ownMenu);
  EXPECT_EQ(counts(scope), R"({"activeTapCount":0,"closedCount":0,"openedCount":2,"suppressedCount":2})");
}

TEST_F(MenuProtectionTest, ATapTheSystemDisabledIsReported) {
  protection.warning(first, scope);
  openMenu(ownMenu);
  taps.disableTaps(kApplication);
  EXPECT_EQ(protection.warning(first, scope), "menuProtectionDisabled");
  EXPECT_EQ(protection.disabledTapWarning(kApplication, scope), "menuProtectionDisabled");
  EXPECT_EQ(counts(scope), R"({"activeTapCount":0,"closedCount":0,"openedCount":1,"suppressedCount":0})");
  EXPECT_EQ(protection.disabledTapWarning(kApplication, turnScope(2, "turn-a")), std::nullopt) << "never starts one";
}

TEST_F(MenuProtectionTest, FailuresTravelAsWarningTexts) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool menuOpens;
    std::optional<std::string> warning;
  };
  const Case cases[] = {
      {"no observer", [this] { accessibility.failNextCalls(Call::createObserver, Error::failure); }, false,
       "menuObservationUnavailable: observer(-25200)"},
      {"a menu notification refused",
       [this] { accessibility.failNextCalls(Call::addNotification, Error::notificationUnsupported); }, false,
       "menuObservationUnavailable: notification(\"AXMenuOpened\", -25207)"},
      {"no tap", [this] { taps.nextFailure = MacOSComputerMenuEventTapFailure::creationFailed; }, true,
       "menuProtectionUnavailable: creationFailed"},
      {"the menu's destruction cannot be watched",
       [this] { accessibility.failNextCalls(Call::addNotification, Error::cannotComplete, 1); }, true,
       "menuProtectionUnavailable: notification(\"AXUIElementDestroyed\", -25204)"},
      {"the process changed under its id", [this] { identities[kApplication] = restarted; }, true,
       "menuProtectionProcessChanged"},
  };
  int turn = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    identities[kApplication] = first;
    const auto caseScope = turnScope(3, "turn-" + std::to_string(++turn));
    if (!c.menuOpens) c.arrange();
    const auto started = protection.warning(first, caseScope);
    if (!c.menuOpens) {
      EXPECT_EQ(started, c.warning);
      EXPECT_EQ(protection.observationCounts(kApplication, caseScope), std::nullopt) << "nothing is kept";
      continue;
    }
    EXPECT_EQ(started, std::nullopt);
    c.arrange();
    openMenu(ownMenu);
    EXPECT_EQ(taps.liveTapCount(kApplication), 0u);
    EXPECT_EQ(protection.disabledTapWarning(kApplication, caseScope), c.warning);
    protection.stopObserving(caseScope);
  }
  // A menu that opens well again clears the text.
  identities[kApplication] = first;
  const auto again = turnScope(4, "turn-x");
  protection.warning(first, again);
  taps.nextFailure = MacOSComputerMenuEventTapFailure::creationFailed;
  openMenu(ownMenu);
  openMenu(ownMenu);
  EXPECT_EQ(protection.warning(first, again), std::nullopt);
}

TEST_F(MenuProtectionTest, OnX11NoTapIsCreatedAndTheWarningSaysSo) {
  MacOSComputerX11MenuEventTapSource x11;
  MacOSComputerMenuProtection onX11{{accessibility, x11, desktop, [this](std::int32_t) {
                                       return std::expected<Identity, platform::ProcessIdentityReadFailure>(first);
                                     }},
                                    [](std::function<void()> job) { job(); }};
  EXPECT_EQ(onX11.warning(first, scope), std::nullopt);
  openMenu(ownMenu);
  EXPECT_EQ(onX11.warning(first, scope), "menuProtectionUnavailable: symbolUnavailable");
  EXPECT_EQ(text(onX11.observationCounts(kApplication, scope)),
            R"({"activeTapCount":0,"closedCount":0,"openedCount":1,"suppressedCount":0})");
}

TEST_F(MenuProtectionTest, ANewProcessUnderTheSameIdReplacesTheObservation) {
  protection.warning(first, scope);
  openMenu(ownMenu);
  identities[kApplication] = restarted;
  EXPECT_EQ(protection.warning(restarted, scope), std::nullopt);
  EXPECT_EQ(taps.liveTapCount(kApplication), 0u) << "the old observation's taps went with it";
  EXPECT_EQ(counts(scope), "none");
  openMenu(ownMenu);
  EXPECT_EQ(counts(scope), R"({"activeTapCount":1,"closedCount":0,"openedCount":1,"suppressedCount":0})");
}

TEST_F(MenuProtectionTest, ScopesEndByScopeByThreadAndByGeneration) {
  const auto turnA = turnScope(1, "turn-a");
  const auto turnB = turnScope(1, "turn-b");
  const auto otherThread = turnScope(2, "turn-a");
  const auto otherGeneration = turnScope(1, "turn-a", 2);
  const auto debug = ComputerToolCallScope::debug();
  const auto startAll = [&] {
    for (const auto& each : {turnA, turnB, otherThread, otherGeneration, debug}) protection.warning(first, each);
    openMenu(ownMenu);
  };
  const auto observed = [&](const ComputerToolCallScope& each) { return counts(each) != "none"; };

  startAll();
  protection.releaseScopes(turnScope(1, "turn-c"));
  EXPECT_FALSE(observed(turnA));
  EXPECT_FALSE(observed(turnB));
  EXPECT_TRUE(observed(otherThread));
  EXPECT_TRUE(observed(otherGeneration));
  EXPECT_TRUE(observed(debug));
  protection.releaseScopes(ComputerToolCallScope::debug());
  EXPECT_FALSE(observed(debug));

  startAll();
  protection.releaseThread(turnA.runtimeTurn()->generation, turnA.runtimeTurn()->threadID);
  EXPECT_FALSE(observed(turnA));
  EXPECT_FALSE(observed(turnB));
  EXPECT_TRUE(observed(otherThread));
  EXPECT_TRUE(observed(otherGeneration));
  EXPECT_TRUE(observed(debug)) << "debug scopes never match a thread";
  protection.stopObserving(otherThread);
  EXPECT_FALSE(observed(otherThread));
  EXPECT_EQ(taps.liveTapCount(kApplication), 2u) << "the other generation's and the debug scope's";
}

}  // namespace
}  // namespace wayfern
