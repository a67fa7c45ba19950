// Window resolution over the simulated desktop and accessibility, on the virtual clock: the three
// strategies and their fallbacks, the environment checks, the deadline and cancellation, menus, and the
// focused sheet of a target.
#include "app/computer_use/window_resolution/window_resolver.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <unordered_map>

#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/json/json_text.hpp"
#include "platform/accessibility/simulated/simulated_accessibility.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"
#include "platform/desktop/window_levels.hpp"

namespace wayfern {
namespace {

using ResolverElement = platform::AccessibilityElement;
using ResolverValue = platform::AccessibilityValue;
using ResolverFailureCase = ComputerInspectFailure::Case;
using platform::AccessibilityError;

constexpr std::int32_t kResolverOwner = 4242;
constexpr std::int32_t kForeignOwner = 5151;
constexpr std::uint32_t kResolvedWindow = 7;
constexpr std::uint32_t kSecondResolvedWindow = 8;

// An application with one main window listed in its "AXWindows"; each scenario adds to it.
struct ResolverWorld {
  ResolverWorld() {
    application = accessibility.addApplication(kResolverOwner);
    mainWindow = windowElement(kResolvedWindow, {0, 0, 400, 300});
    listWindows({mainWindow});
  }

  // A window of the server and, unless `number` is none, an element that stands for it.
  ResolverElement windowElement(std::optional<std::uint32_t> number, platform::DesktopRect bounds,
                        std::string_view role = "AXWindow", std::int64_t level = platform::kNormalWindowLevel) {
    const auto element = accessibility.addElement(kResolverOwner, role);
    accessibility.setAttribute(element, "AXRole", ResolverValue::string(std::string(role)));
    if (number) {
      accessibility.setWindowNumber(element, *number);
      if (!desktop.window(*number)) {
        desktop.addWindow({.windowID = *number, .ownerProcessID = kResolverOwner, .bounds = bounds, .layer = level});
      }
    }
    return element;
  }
  ResolverElement child(const ResolverElement& parent, std::string_view role,
                        std::optional<std::uint32_t> number = std::nullopt) {
    const auto element = windowElement(number, {0, 0, 100, 100}, role);
    auto& children = childrenOf[parent];
    children.push_back(element);
    accessibility.setAttribute(parent, "AXChildren", ResolverValue::elements(children));
    accessibility.setAttribute(element, "AXParent", ResolverValue::element(parent));
    return element;
  }
  void listWindows(const std::vector<ResolverElement>& windows) {
    accessibility.setAttribute(application, "AXWindows", ResolverValue::elements(windows));
  }

  InspectResult<ResolverElement> resolve(std::uint32_t windowID, std::chrono::milliseconds budget = std::chrono::seconds(5),
                                 const std::stop_token& cancellation = {}) {
    return resolver.resolveWindowElement(windowID, clock.now() + budget, cancellation);
  }

  foundation::VirtualClock clock;
  platform::SimulatedDesktop desktop{&clock};
  platform::SimulatedAccessibility accessibility{&clock};
  MacOSComputerWindowResolver resolver{desktop, accessibility, clock};
  ResolverElement application, mainWindow;
  std::unordered_map<ResolverElement, std::vector<ResolverElement>> childrenOf;
};

ComputerInspectFailure resolverFailure(ResolverFailureCase kind, std::uint32_t window = kResolvedWindow) {
  return ComputerInspectFailure(kind, window);
}

ComputerInspectFailure incompleteEnumeration(std::vector<AccessibilityFailureCode> codes) {
  auto result = resolverFailure(ResolverFailureCase::accessibilityWindowEnumerationIncomplete);
  result.codes = std::move(codes);
  return result;
}

std::string describeResolution(const InspectResult<ResolverElement>& resolved) {
  if (resolved) return "an element";
  return foundation::writeJson(resolved.error().jsonValue()).value_or("?");
}

TEST(WindowResolverTest, TriesTheWindowListTheSurfacesAndTheFocusInTurn) {
  struct Scenario {
    std::string name;
    // Builds the world; answers the element the window must resolve to, if any.
    std::function<std::optional<ResolverElement>(ResolverWorld&)> world;
    std::optional<ComputerInspectFailure> expectedFailure;
  };
  const auto unreadable =
      AccessibilityFailureCode::fromStatus(platform::accessibilityStatus(AccessibilityError::illegalArgument));
  const std::vector<Scenario> scenarios = {
      {"a listed window", [](ResolverWorld& world) { return std::optional(world.mainWindow); }, std::nullopt},
      {"a listed window despite an unreadable one",
       [](ResolverWorld& world) {
         world.listWindows({world.windowElement(std::nullopt, {}), world.mainWindow});
         return std::optional(world.mainWindow);
       },
       std::nullopt},
      {"the number twice among the windows",
       [](ResolverWorld& world) {
         world.listWindows({world.mainWindow, world.windowElement(kResolvedWindow, {})});
         return std::optional<ResolverElement>();
       },
       [] {
         auto ambiguous = resolverFailure(ResolverFailureCase::accessibilityWindowAmbiguous);
         ambiguous.count = 2;
         return ambiguous;
       }()},
      {"a sheet below its window, not in the window list",
       [](ResolverWorld& world) {
         const auto other = world.windowElement(kSecondResolvedWindow, {500, 0, 400, 300});
         world.listWindows({other});
         world.child(world.child(other, "AXSheet", 99), "AXSheet", kResolvedWindow);
         return std::optional(world.childrenOf[world.childrenOf[other].front()].front());
       },
       std::nullopt},
      {"a sheet under a group is neither matched nor walked",
       [](ResolverWorld& world) {
         const auto other = world.windowElement(kSecondResolvedWindow, {500, 0, 400, 300});
         world.listWindows({other});
         world.child(world.child(other, "AXGroup"), "AXSheet", kResolvedWindow);
         return std::optional<ResolverElement>();
       },
       resolverFailure(ResolverFailureCase::accessibilityWindowMissing)},
      {"not found with an unreadable window number",
       [](ResolverWorld& world) {
         world.listWindows({world.windowElement(std::nullopt, {})});
         return std::optional<ResolverElement>();
       },
       incompleteEnumeration({unreadable})},
      {"an unreadable surface counts too",
       [](ResolverWorld& world) {
         const auto other = world.windowElement(kSecondResolvedWindow, {500, 0, 400, 300});
         world.listWindows({other});
         world.child(other, "AXDrawer");
         return std::optional<ResolverElement>();
       },
       incompleteEnumeration({unreadable})},
      {"past 256 surfaces the focused window still counts",
       [](ResolverWorld& world) {
         const auto other = world.windowElement(kSecondResolvedWindow, {500, 0, 400, 300});
         world.listWindows({other});
         for (int index = 0; index < 300; ++index) world.child(other, "AXSheet", 1000 + index);
         world.accessibility.setAttribute(world.application, "AXFocusedWindow", ResolverValue::element(world.mainWindow));
         return std::optional(world.mainWindow);
       },
       std::nullopt},
      {"past 256 surfaces with nothing focused",
       [](ResolverWorld& world) {
         const auto other = world.windowElement(kSecondResolvedWindow, {500, 0, 400, 300});
         world.listWindows({other});
         for (int index = 0; index < 300; ++index) world.child(other, "AXSheet", 1000 + index);
         return std::optional<ResolverElement>();
       },
       incompleteEnumeration({})},
      {"a focused window of another process is skipped for the main window",
       [](ResolverWorld& world) {
         world.listWindows({});
         world.accessibility.addApplication(kForeignOwner);
         const auto foreign = world.accessibility.addElement(kForeignOwner, "AXWindow");
         world.accessibility.setWindowNumber(foreign, kResolvedWindow);
         world.accessibility.setAttribute(world.application, "AXFocusedWindow", ResolverValue::element(foreign));
         world.accessibility.setAttribute(world.application, "AXMainWindow", ResolverValue::element(world.mainWindow));
         return std::optional(world.mainWindow);
       },
       std::nullopt},
      {"the focused element itself",
       [](ResolverWorld& world) {
         world.listWindows({});
         const auto popover = world.windowElement(kResolvedWindow, {}, "AXPopover");
         world.accessibility.setAttribute(world.application, "AXFocusedUIElement", ResolverValue::element(popover));
         return std::optional(popover);
       },
       std::nullopt},
      {"a focus attribute that is no element",
       [](ResolverWorld& world) {
         world.listWindows({});
         world.accessibility.setAttribute(world.application, "AXFocusedWindow", ResolverValue::string("window"));
         return std::optional<ResolverElement>();
       },
       incompleteEnumeration({})},
      {"a window no strategy finds", [](ResolverWorld& world) {
         world.listWindows({});
         return std::optional<ResolverElement>();
       },
       resolverFailure(ResolverFailureCase::accessibilityWindowMissing)},
      {"focus reads refused",
       [](ResolverWorld& world) {
         world.listWindows({});
         world.accessibility.setAttributeError(world.application, "AXFocusedWindow", AccessibilityError::apiDisabled);
         return std::optional<ResolverElement>();
       },
       resolverFailure(ResolverFailureCase::accessibilityPermissionDenied)},
  };
  for (const auto& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    ResolverWorld world;
    const auto expected = scenario.world(world);
    const auto resolved = world.resolve(kResolvedWindow);
    if (scenario.expectedFailure) {
      EXPECT_EQ(resolved, std::unexpected(*scenario.expectedFailure)) << describeResolution(resolved);
      continue;
    }
    ASSERT_TRUE(resolved) << describeResolution(resolved);
    EXPECT_EQ(*resolved, *expected);
    EXPECT_EQ(world.accessibility.messagingTimeout(*resolved), std::chrono::milliseconds(500));
    EXPECT_EQ(world.accessibility.messagingTimeout(world.application), std::chrono::milliseconds(500));
  }
}

TEST(WindowResolverTest, ChecksTheRecordAndTheEnvironmentBeforeTheTree) {
  using Environment = ComputerAccessibilityEnvironmentFailure::Case;
  struct Scenario {
    std::string name;
    std::function<void(ResolverWorld&)> world;
    ComputerInspectFailure expectedFailure;
  };
  const auto environment = [](Environment kind, std::int64_t code = 0) {
    ComputerInspectFailure result(ResolverFailureCase::accessibilityEnvironment);
    result.environment = {kind, code};
    return result;
  };
  const auto own = static_cast<std::int32_t>(::getpid());
  const std::vector<Scenario> scenarios = {
      {"a window the server does not know", [](auto& world) { world.desktop.closeWindow(kResolvedWindow); },
       resolverFailure(ResolverFailureCase::windowUnavailable)},
      {"a window of this process", [own](auto& world) { world.desktop.setWindowOwner(kResolvedWindow, own); },
       resolverFailure(ResolverFailureCase::selfApplicationUnsupported)},
      {"sandboxed though trusted",
       [](auto& world) { world.accessibility.setSandboxProbe({.entitlement = ResolverValue::boolean(true)}); },
       environment(Environment::appSandboxEnabled)},
      {"no sandbox task",
       [](auto& world) {
         world.accessibility.setSandboxProbe(
             {.status = platform::SandboxProbeStatus::taskUnavailable, .errorCode = 0, .entitlement = std::nullopt});
       },
       environment(Environment::sandboxTaskUnavailable)},
      {"the sandbox unreadable",
       [](auto& world) {
         world.accessibility.setSandboxProbe(
             {.status = platform::SandboxProbeStatus::readFailed, .errorCode = 13, .entitlement = std::nullopt});
       },
       environment(Environment::sandboxStatusUnavailable, 13)},
      {"a sandbox entitlement that is no Boolean",
       [](auto& world) { world.accessibility.setSandboxProbe({.entitlement = ResolverValue::integer(1)}); },
       environment(Environment::sandboxEntitlementInvalid)},
      {"not trusted", [](auto& world) { world.accessibility.setTrusted(false); },
       resolverFailure(ResolverFailureCase::accessibilityPermissionDenied)},
      {"the window list unreadable",
       [](auto& world) {
         world.accessibility.setAttributeError(world.application, "AXWindows", AccessibilityError::cannotComplete);
       },
       [] {
         auto read = resolverFailure(ResolverFailureCase::accessibilityReadFailed);
         read.attribute = ComputerAccessibilityAttribute::windows;
         read.code = AccessibilityFailureCode::fromStatus(platform::accessibilityStatus(AccessibilityError::cannotComplete));
         return read;
       }()},
      {"a window list that is no array",
       [](auto& world) { world.accessibility.setAttribute(world.application, "AXWindows", ResolverValue::string("windows")); },
       [] {
         auto invalid = resolverFailure(ResolverFailureCase::accessibilityValueInvalid);
         invalid.attribute = ComputerAccessibilityAttribute::windows;
         return invalid;
       }()},
  };
  for (const auto& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    ResolverWorld world;
    scenario.world(world);
    const auto resolved = world.resolve(kResolvedWindow);
    EXPECT_EQ(resolved, std::unexpected(scenario.expectedFailure)) << describeResolution(resolved);
  }
}

TEST(WindowResolverTest, StopsAtTheDeadlineAndOnCancellation) {
  {
    SCOPED_TRACE("a deadline already passed reads nothing");
    ResolverWorld world;
    EXPECT_EQ(world.resolve(kResolvedWindow, std::chrono::milliseconds(0)), std::unexpected(resolverFailure(ResolverFailureCase::deadlineExceeded)));
    EXPECT_EQ(world.accessibility.callCount(platform::SimulatedAccessibilityCall::copyAttributeValue), 0u);
  }
  {
    SCOPED_TRACE("a slow application overruns the deadline by one call");
    ResolverWorld world;
    std::vector<ResolverElement> windows;
    for (std::uint32_t number = 100; number < 110; ++number) windows.push_back(world.windowElement(number, {0, 0, 9, 9}));
    windows.push_back(world.mainWindow);
    world.listWindows(windows);
    world.accessibility.setCallLatency(kResolverOwner, std::chrono::milliseconds(100));
    const auto start = world.clock.now();
    EXPECT_EQ(world.resolve(kResolvedWindow, std::chrono::milliseconds(450)), std::unexpected(resolverFailure(ResolverFailureCase::deadlineExceeded)));
    EXPECT_LE(world.clock.now() - start, std::chrono::milliseconds(550));
  }
  {
    SCOPED_TRACE("cancelled");
    ResolverWorld world;
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(world.resolve(kResolvedWindow, std::chrono::seconds(5), stop.get_token()),
              std::unexpected(resolverFailure(ResolverFailureCase::cancelled)));
  }
}

TEST(WindowResolverTest, AMenuWindowNoStrategyFindsBindsToItsMenu) {
  constexpr std::uint32_t kMenuWindow = 9;
  constexpr std::uint32_t kUncoveredMenu = 10;
  ResolverWorld world;
  world.accessibility.setAttribute(world.mainWindow, "AXPosition", ResolverValue::point({0, 0}));
  world.accessibility.setAttribute(world.mainWindow, "AXSize", ResolverValue::size({400, 300}));
  world.accessibility.setAttribute(world.application, "AXChildren", ResolverValue::elements({world.mainWindow}));
  const auto menu = world.child(world.mainWindow, "AXMenu");
  world.accessibility.setAttribute(menu, "AXPosition", ResolverValue::point({500, 100}));
  world.accessibility.setAttribute(menu, "AXSize", ResolverValue::size({100, 200}));
  world.desktop.addWindow({.windowID = kMenuWindow, .ownerProcessID = kResolverOwner, .bounds = {500, 100, 100, 200},
                           .layer = platform::kPopUpMenuWindowLevel});
  world.desktop.addWindow({.windowID = kUncoveredMenu, .ownerProcessID = kResolverOwner, .bounds = {0, 400, 100, 100},
                           .layer = platform::kPopUpMenuWindowLevel});

  const auto resolved = world.resolve(kMenuWindow);
  ASSERT_TRUE(resolved) << describeResolution(resolved);
  EXPECT_EQ(*resolved, menu);
  const auto uncovered = world.resolve(kUncoveredMenu);
  ASSERT_FALSE(uncovered);
  EXPECT_EQ(uncovered.error().kind, ResolverFailureCase::accessibilitySurfaceMissing);
  EXPECT_EQ(uncovered.error().windowID, kUncoveredMenu);
}

TEST(WindowResolverTest, TheFocusedWindowCountsOnlyAsASheetReachedFromTheTarget) {
  constexpr std::uint32_t kSheet = 9;
  constexpr std::uint32_t kNestedSheet = 10;
  constexpr std::uint32_t kOtherSheet = 11;
  struct Scenario {
    std::string name;
    std::optional<std::uint32_t> focused;
    bool trusted;
    std::optional<std::uint32_t> expected;
  };
  const std::vector<Scenario> scenarios = {
      {"the target itself", kResolvedWindow, true, std::nullopt},
      {"an ordinary second window", kSecondResolvedWindow, true, std::nullopt},
      {"a sheet of another window", kOtherSheet, true, std::nullopt},
      {"a sheet of the target", kSheet, true, kSheet},
      {"a sheet of the target's sheet", kNestedSheet, true, kNestedSheet},
      {"a sheet of the target, untrusted", kSheet, false, std::nullopt},
      {"nothing focused", std::nullopt, true, std::nullopt},
  };
  for (const auto& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    ResolverWorld world;
    const auto second = world.windowElement(kSecondResolvedWindow, {500, 0, 400, 300});
    world.listWindows({world.mainWindow, second});
    std::map<std::uint32_t, ResolverElement> byNumber{{kResolvedWindow, world.mainWindow}, {kSecondResolvedWindow, second}};
    const auto sheet = world.child(world.mainWindow, "AXSheet", kSheet);
    world.accessibility.setAttribute(world.mainWindow, "AXSheets", ResolverValue::elements({sheet}));
    byNumber[kSheet] = sheet;
    byNumber[kNestedSheet] = world.child(sheet, "AXSheet", kNestedSheet);
    byNumber[kOtherSheet] = world.child(second, "AXSheet", kOtherSheet);
    if (scenario.focused) {
      world.accessibility.setAttribute(world.application, "AXFocusedWindow",
                                       ResolverValue::element(byNumber.at(*scenario.focused)));
    }
    world.accessibility.setTrusted(scenario.trusted);
    EXPECT_EQ(world.resolver.copyFocusedWindow(kResolvedWindow, kResolverOwner), scenario.expected);
  }
  ResolverWorld world;
  EXPECT_FALSE(world.resolver.isSheetOfTarget(kResolvedWindow, kResolvedWindow, kResolverOwner));
  EXPECT_EQ(world.resolver.copyFocusedWindow(kResolvedWindow, static_cast<std::int32_t>(::getpid())), std::nullopt);
}

}  // namespace
}  // namespace wayfern
