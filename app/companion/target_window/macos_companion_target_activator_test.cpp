#include "app/companion/target_window/macos_companion_target_activator.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <boost/asio/steady_timer.hpp>

#include <functional>

#include "app/companion/target_window/testing/target_window_world.hpp"

namespace wayfern {
namespace target_activator_test {

using namespace target_window_testing;
using namespace std::chrono_literals;
using Failure = CompanionTargetActivationFailure;
using Outcome = std::expected<void, Failure>;
using platform::AccessibilityError;
using platform::AccessibilityValue;
using Code = AccessibilityFailureCode::Case;

// A running process that is not this one, as the target application.
const WindowIdentity kRunningTarget{812, static_cast<std::int32_t>(::getppid())};
constexpr std::int32_t kOtherApplication = 5151;

struct ActivatorWorld : TargetWindowWorld {
  explicit ActivatorWorld(WindowIdentity identity = kRunningTarget) : TargetWindowWorld(identity), target(identity) {
    desktop.addWindow({.windowID = 900, .ownerProcessID = kOtherApplication, .bounds = {0, 0, 400, 300}});
    desktop.setFrontmostApplication(kOtherApplication);
    accessibility.setAttribute(application, "AXMainWindow", AccessibilityValue::element(window));
  }
  Outcome activate(const CompanionTargetActivationRequest& request) {
    MacOSCompanionTargetActivator activator(attachment.gate, access());
    return run(activator.activateTarget(request));
  }
  Outcome activate() { return activate(attachment.activation()); }
  std::size_t activationRequests() const {
    return desktop.callCount(platform::SimulatedDesktopOperation::activateWindow);
  }

  WindowIdentity target;
};

TEST(MacOSCompanionTargetActivator, ActivatesAnotherApplicationsWindowAndProvesItFrontmostWithItAsMain) {
  struct Case {
    const char* name;
    std::function<void(ActivatorWorld&)> arrange;
    Outcome answer;
    std::size_t activationRequests;
  };
  const auto identity = kRunningTarget;
  const auto neverActivates = [](ActivatorWorld& w) {
    // The window manager takes the request and does nothing.
    w.desktop.failNextCalls(platform::SimulatedDesktopOperation::activateWindow, 0);
  };
  const Case cases[] = {
      {"the window comes to the front", [](ActivatorWorld&) {}, Outcome{}, 1},
      {"a raise the element cannot perform counts as done",
       [](ActivatorWorld& w) { w.accessibility.setActions(w.window, {}); }, Outcome{}, 1},
      {"a raise that fails",
       [](ActivatorWorld& w) {
         w.accessibility.setActions(w.window, {"AXRaise"});
         w.accessibility.setActionEffect(w.window, "AXRaise", [] {
           return platform::AccessibilityResult<void>(std::unexpected(AccessibilityError::cannotComplete));
         });
       },
       std::unexpected(Failure::applicationActivatedButWindowRaiseFailed{identity, Code::cannotComplete}), 1},
      {"the window manager refuses the activation",
       [](ActivatorWorld& w) { w.desktop.failNextCalls(platform::SimulatedDesktopOperation::activateWindow, 3); },
       std::unexpected(Failure::applicationFrontmostWriteFailed{identity.processID, Code::invalidUIElement}), 1},
      {"the activation is taken but another application stays frontmost", neverActivates,
       std::unexpected(Failure::applicationNotFrontmost{identity.processID, kOtherApplication}), 1},
      {"no application is frontmost at the end",
       [&](ActivatorWorld& w) {
         neverActivates(w);
         w.desktop.setFrontmostApplication(std::nullopt);
       },
       std::unexpected(Failure::applicationNotFrontmost{identity.processID, std::nullopt}), 1},
      {"another window of the application is main",
       [](ActivatorWorld& w) {
         w.desktop.addWindow({.windowID = 813, .ownerProcessID = w.target.processID, .bounds = {0, 0, 400, 300}});
         w.accessibility.setAttribute(w.application, "AXMainWindow",
                                      AccessibilityValue::element(w.accessibility.addWindowElement(w.target.processID, 813)));
       },
       std::unexpected(Failure::accessibility{
           AccessibilityObservationFailure::elementIdentityChanged{identity, {813, identity.processID}}}),
       1},
      {"the main window cannot be read",
       [](ActivatorWorld& w) { w.accessibility.setAttributeError(w.application, "AXMainWindow", AccessibilityError::cannotComplete); },
       std::unexpected(Failure::mainWindowReadFailed{identity, Code::cannotComplete}), 1},
      {"the main window is no element",
       [](ActivatorWorld& w) { w.accessibility.setAttribute(w.application, "AXMainWindow", AccessibilityValue::string("x")); },
       std::unexpected(Failure::mainWindowValueInvalid{identity}), 1},
      {"the window's element is not found",
       [](ActivatorWorld& w) { w.accessibility.setAttribute(w.application, "AXWindows", AccessibilityValue::elements({})); },
       std::unexpected(Failure::accessibility{AccessibilityObservationFailure::targetElementMissing{identity}}), 0},
      {"a request of an older snapshot",
       [](ActivatorWorld& w) {
         auto newer = w.attachment.token;
         newer.revision += 1;
         (void)w.attachment.gate->authorizeSnapshot(w.attachment.surfaceID, w.attachment.contextID, newer);
       },
       std::unexpected(Failure::executionGate{CompanionAttachmentExecutionGateFailure::revisionMismatch{4, 3}}), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ActivatorWorld world;
    c.arrange(world);
    EXPECT_EQ(world.activate(), c.answer);
    EXPECT_EQ(world.activationRequests(), c.activationRequests);
  }

  ActivatorWorld stopped(WindowIdentity{812, 0x7ffffff0});
  EXPECT_EQ(stopped.activate(), std::unexpected(Failure::applicationUnavailable{0x7ffffff0}));
  EXPECT_EQ(stopped.activationRequests(), 0u);
}

TEST(MacOSCompanionTargetActivator, ListsTheApplicationsWindowsOnlyUntilItHasTheWindowsElement) {
  ActivatorWorld world;
  MacOSCompanionTargetActivator activator(world.attachment.gate, world.access());
  const auto listed = [&] { return world.accessibility.attributeReadCount(world.application, "AXWindows"); };
  ASSERT_EQ(world.run(activator.activateTarget(world.attachment.activation())), Outcome{});
  const auto first = listed();
  world.desktop.setFrontmostApplication(kOtherApplication);
  EXPECT_EQ(world.run(activator.activateTarget(world.attachment.activation())), Outcome{});
  EXPECT_EQ(listed(), first);

  // Rebuilt by the target, the element is located again.
  const auto rebuilt = world.accessibility.changeIdentity(world.window);
  world.accessibility.setAttribute(world.application, "AXWindows", AccessibilityValue::elements({rebuilt}));
  world.accessibility.setAttribute(world.application, "AXMainWindow", AccessibilityValue::element(rebuilt));
  world.desktop.setFrontmostApplication(kOtherApplication);
  EXPECT_EQ(world.run(activator.activateTarget(world.attachment.activation())), Outcome{});
  EXPECT_EQ(listed(), first + 1);
  EXPECT_EQ(world.activationRequests(), 3u);
}

TEST(MacOSCompanionTargetActivator, WaitsAtMostHalfASecondForAWindowOfThisApplicationToBecomeMain) {
  constexpr WindowIdentity kOwnWindow{31, kOwnProcess};
  struct Case {
    const char* name;
    std::function<void(ActivatorWorld&)> arrange;
    Outcome answer;
    std::chrono::milliseconds least, most;
  };
  const Case cases[] = {
      {"already main in an active application", [](ActivatorWorld&) {}, Outcome{}, 0ms, 100ms},
      {"never main", [](ActivatorWorld& w) { w.local.becomesMainOnActivation = false; },
       std::unexpected(Failure::localTargetWindowDidNotBecomeMain{kOwnWindow}), 480ms, 900ms},
      {"closed while waiting",
       [](ActivatorWorld& w) {
         w.local.becomesMainOnActivation = false;
         auto closing = std::make_shared<boost::asio::steady_timer>(w.io, 100ms);
         closing->async_wait([&w, closing](const boost::system::error_code&) { w.local.frames.clear(); });
       },
       std::unexpected(Failure::localTargetWindowUnavailable{kOwnWindow}), 90ms, 400ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ActivatorWorld world(kOwnWindow);
    world.local.frames[kOwnWindow.windowID] = rect(0, 0, 400, 300);
    c.arrange(world);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(world.activate(), c.answer);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, c.least);
    EXPECT_LE(took, c.most);
    EXPECT_EQ(world.local.activations, 1);
    EXPECT_EQ(world.activationRequests(), 0u);
  }
}

}  // namespace target_activator_test
}  // namespace wayfern
