#include "app/computer_use/program_native/computer_program_desktop_stack.hpp"

#include "app/computer_use/observation/focus/action_focus_observer.hpp"
#include "app/computer_use/observation/inventory/action_window_inventory_executor.hpp"
#include "app/computer_use/observation/settler/observation_initial_delay.hpp"
#include "platform/process_instance_identity.hpp"

namespace wayfern {

void buildElementReading(ComputerProgramDesktopElementReading& reading, platform::X11Desktop& x11,
                         platform::AtspiAccessibilityClient& accessibility, foundation::Clock& clock) {
  reading.windows.emplace(x11, accessibility, clock);
  reading.paths.emplace(accessibility, clock, x11, *reading.windows);
  reading.tree.emplace(MacOSComputerSearchWindowTreeReading::Parts{accessibility, x11, clock, *reading.windows, reading.elements});
  reading.resolver.emplace(MacOSComputerElementReferenceResolver::Parts{accessibility, clock, x11, *reading.windows, *reading.paths,
                                                                        *reading.tree, reading.pageScroll});
  reading.inspect.emplace(MacOSComputerVisibleTreeReader{.windowResolver = &*reading.windows, .scopedRootResolver = {}});
  reading.reads.emplace(*reading.paths, x11);
}

void buildAccessibilityActing(ComputerProgramDesktopAccessibilityActing& acting, ComputerProgramDesktopElementReading& reading,
                              platform::AtspiAccessibilityClient& accessibility, MacOSComputerAgentWindowActivation& activations,
                              MacOSComputerSteadyPause& pause, foundation::Clock& clock, const MacOSComputerPointerExecutor& pointer) {
  acting.scrolling.emplace(acting.own, pause);
  acting.textFocus.emplace(pointer, *reading.paths, pause, acting.own, activations);
  acting.textReveal.emplace(acting.own);
  acting.operations.emplace(MacOSComputerAccessibilityCollaborators{*acting.scrolling, *acting.textFocus, *acting.textReveal,
                                                                    *reading.windows});
  acting.revealScroller.emplace(MacOSComputerObservedRevealPageScroller::Collaborators{
      accessibility, clock, *reading.windows, reading.elements, reading.pageScroll, *acting.operations, acting.own});
  acting.foregroundPreparer.emplace(activations, pause);
  acting.foreground.emplace(*acting.foregroundPreparer);
  acting.executor.emplace(MacOSComputerAccessibilityExecutorParts{
      accessibility, clock, acting.own, *reading.windows, reading.elements, reading.pageScroll, *acting.foreground, *acting.operations,
      {pause, *reading.paths, *acting.revealScroller}});
}

void buildCompatibility(ComputerProgramDesktopCompatibility& compatibility, platform::X11Desktop& x11,
                        platform::AtspiAccessibilityClient& accessibility, MacOSComputerAgentWindowActivation& activations,
                        foundation::Clock& clock, foundation::BlockingExecutor& blocking) {
  compatibility.assertion = std::make_shared<MacOSComputerCompatibilityAssertion>(compatibility.preferences, clock);
  compatibility.runningApplications.emplace(x11);
  compatibility.focusController.emplace(activations, blocking);
  compatibility.webReadiness.emplace(accessibility, x11, clock, blocking);
  compatibility.enablement.emplace(accessibility, x11, *compatibility.webReadiness, blocking,
                                   ApplicationCompatibilityServices{*compatibility.runningApplications, compatibility.assertion,
                                                                    *compatibility.focusController, x11, clock});
}

void buildActionObserving(ComputerProgramDesktopActionObserving& observing, const boost::asio::any_io_executor& executor,
                          platform::X11Desktop& x11, platform::AtspiAccessibilityClient& accessibility, foundation::Clock& clock,
                          foundation::BlockingExecutor& blocking) {
  observing.listedApplications.emplace(x11, x11);
  observing.actionWindowLists.emplace(x11, [&applications = *observing.listedApplications](std::int32_t processID) {
    std::optional<ComputerActionApplicationFacts> facts;
    if (const auto running = applications.runningApplication(processID)) {
      facts = ComputerActionApplicationFacts{running->localizedName, running->bundleIdentifier};
    }
    return facts;
  });
  observing.settler.emplace(executor, MacOSComputerObservationSettler::Parts{accessibility, x11, clock, blocking,
                                                                             platform::readProcessInstanceIdentity,
                                                                             observationInitialDelayOfProcess});
  // Menu notifications are handled off the main context, where their accessibility reads may block.
  observing.menuProtection.emplace(MacOSComputerMenuProtectionEnvironment{accessibility, observing.menuTaps, x11},
                                   [&blocking](std::function<void()> job) { blocking.post(std::move(job)); });
  observing.parts.emplace(ComputerProgramActionObservationParts{
      *observing.settler,
      MacOSComputerActionWindowObservationParts{
          [&lists = *observing.actionWindowLists, &blocking] {
            return std::make_unique<MacOSComputerActionWindowInventoryExecutor>(lists, blocking);
          },
          [&accessibility, &x11, &blocking] {
            return std::make_unique<MacOSComputerActionFocusObserver>(
                MacOSComputerActionFocusObserver::Parts{accessibility, x11, blocking});
          },
          clock, platform::readProcessInstanceIdentity},
      *observing.menuProtection, blocking});
}

}  // namespace wayfern
