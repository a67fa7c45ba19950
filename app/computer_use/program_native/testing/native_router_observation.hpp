#pragma once
// What the router world's calls observe around themselves: the real accessibility enablement, observation
// settler and menu protection over the world's simulated desktop and accessibility, on its clock and its
// io_context, plugged into its router. No window inventory or focus observer is made: the tests that use
// it route no input action, the only calls that take a window picture.
#include <chrono>
#include <memory>

#include "app/computer_use/accessibility_enablement/accessibility_enablement.hpp"
#include "app/computer_use/accessibility_enablement/testing/recording_compatibility_preferences.hpp"
#include "app/computer_use/accessibility_enablement/testing/target_process.hpp"
#include "app/computer_use/input/menu_protection/menu_protection.hpp"
#include "app/computer_use/input/menu_protection/testing/simulated_menu_event_taps.hpp"
#include "app/computer_use/program_native/testing/native_router_fixture.hpp"

namespace wayfern::testing {

class NativeRouterObservation {
 public:
  explicit NativeRouterObservation(NativeRouterWorld& world)
      : world_(world),
        preferences_(world.clock),
        assertion_(std::make_shared<MacOSComputerCompatibilityAssertion>(preferences_, world.clock)),
        applications_(world.desktop, [](std::int32_t) -> std::optional<std::string> { return std::nullopt; }),
        focus_(world.desktop, world.blocking),
        webReadiness_(world.accessibility, world.desktop, world.clock, world.blocking),
        enablement(world.accessibility, world.desktop, webReadiness_, world.blocking,
                   {applications_, assertion_, focus_, world.desktop, world.clock}),
        settler(world.io.get_executor(),
                {world.accessibility, world.desktop, world.clock, world.blocking, identityOf(world),
                 [](std::int32_t) { return std::chrono::milliseconds(0); }}),
        menuProtection({world.accessibility, taps_, world.desktop, identityOf(world)}, [](std::function<void()> job) { job(); }),
        parts{settler,
              {[]() -> std::unique_ptr<ComputerActionWindowInventoryExecuting> { return nullptr; },
               []() -> std::unique_ptr<ComputerActionFocusObserving> { return nullptr; }, world.clock, identityOf(world)},
              menuProtection,
              world.blocking} {
    world.router().parts().accessibilityEnablement = &enablement;
    world.router().parts().actionObservation = &parts;
  }

  // Window `windowID` of `target` (a real process, as the enablement asks), whose application's
  // accessibility attribute reads `accessibilityOn` and may be written; and the handle bound to it.
  std::string addTargetWindow(const TargetProcess& target, std::uint32_t windowID, bool accessibilityOn) {
    world_.addWindow(windowID, target.processID());
    world_.processes[target.processID()] = target.identity();
    world_.accessibility.setAttribute(world_.applicationElements.at(target.processID()), "AXManualAccessibility",
                                      platform::AccessibilityValue::boolean(accessibilityOn), true);
    return "{\"windowId\":" + std::to_string(windowID) +
           ",\"binding\":" + foundation::writeJson(world_.bindingOf(windowID, target.processID())).value() + "}";
  }

 private:
  static ObservationProcessIdentityReader identityOf(NativeRouterWorld& world) {
    return [&world](std::int32_t processID) { return world.readIdentity(processID); };
  }

  NativeRouterWorld& world_;
  RecordingCompatibilityPreferences preferences_;
  std::shared_ptr<MacOSComputerCompatibilityAssertion> assertion_;
  DesktopRunningApplications applications_;
  MacOSComputerWindowActivationFocusController focus_;
  AccessibilityWebReadiness webReadiness_;
  SimulatedMenuEventTaps taps_;

 public:
  AccessibilityEnablement enablement;
  MacOSComputerObservationSettler settler;
  MacOSComputerMenuProtection menuProtection;
  ComputerProgramActionObservationParts parts;
};

}  // namespace wayfern::testing
