#pragma once
// The groups of parts ComputerProgramDesktopNatives is built from, by what they serve. The parts of each
// are declared in the order they are built: each part refers only to parts above it, and they end in
// the reverse order.
#include <memory>
#include <optional>

#include "app/computer_use/accessibility_enablement/accessibility_enablement.hpp"
#include "app/computer_use/accessibility_executor/accessibility_executor.hpp"
#include "app/computer_use/accessibility_executor/foreground_preparation.hpp"
#include "app/computer_use/action_pause/action_pause.hpp"
#include "app/computer_use/reveal_page_scroll/reveal_page_scroller.hpp"
#include "app/computer_use/scan_scroll/executor/desktop_scan_scroll_executor.hpp"
#include "app/computer_use/text_field_focus/text_field_focus.hpp"
#include "app/computer_use/text_preparation/text_field_focus_preparer.hpp"
#include "app/computer_use/text_selection_reveal/text_selection_reveal.hpp"
#include "app/computer_use/accessibility_enablement/compatibility_assertion.hpp"
#include "app/computer_use/accessibility_enablement/desktop_compatibility_preferences.hpp"
#include "app/computer_use/accessibility_enablement/running_applications.hpp"
#include "app/computer_use/accessibility_enablement/web_area_readiness.hpp"
#include "app/computer_use/accessibility_read/read_accessibility_executor.hpp"
#include "app/computer_use/accessibility_reader/page_scroll_directions.hpp"
#include "app/computer_use/capture/display_screen_capture_access.hpp"
#include "app/computer_use/capture/macos_computer_capture_executor.hpp"
#include "app/computer_use/element_resolution/canonical_element_resolver.hpp"
#include "app/computer_use/element_resolution/element_reference_resolver.hpp"
#include "app/computer_use/focus_control/synthetic_background_focus_controller.hpp"
#include "app/computer_use/focus_control/synthetic_focus_lease_controller.hpp"
#include "app/computer_use/input/foreground/agent_window_activation.hpp"
#include "app/computer_use/input/menu_protection/menu_event_tap.hpp"
#include "app/computer_use/observation/inventory/action_window_lists.hpp"
#include "app/computer_use/observation/listing/desktop_entry_running_applications.hpp"
#include "app/computer_use/page_scroll/resolved_page_scroll.hpp"
#include "app/computer_use/inspect/inspect_executor.hpp"
#include "app/computer_use/keyboard_input/xtest_keyboard_executor.hpp"
#include "app/computer_use/scroll_poster/blocking_window_addressed_scroll_poster.hpp"
#include "app/computer_use/vision/macos_computer_view_image_executor.hpp"
#include "app/computer_use/pointer_input/xtest_pointer_executor.hpp"
#include "app/computer_use/program_native/computer_program_executor_services.hpp"
#include "app/computer_use/program_native/computer_program_native_router.hpp"
#include "app/computer_use/program_native/computer_program_router_natives.hpp"
#include "app/computer_use/program_native/desktop_entry_applications.hpp"
#include "app/computer_use/search/search_window_tree_reading.hpp"
#include "app/computer_use/window_resolution/window_resolver.hpp"
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/desktop/window_list_shareable_content.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"
#include "platform/desktop/x11/x11_session_input.hpp"

namespace wayfern {

// The window capture over its own connection to the display, and the recognizer of the text it reads.
struct ComputerProgramDesktopCapture {
  std::unique_ptr<platform::WindowScreenshotter> screenshotter;
  std::unique_ptr<platform::TextRecognizer> recognizer;
  std::optional<DisplayScreenCaptureAccess> access;
  std::optional<platform::WindowListShareableContent> shareableContent;
  std::shared_ptr<MacOSComputerCaptureExecutor> executor;
};

// Finding windows and elements through accessibility, and the executors that only read them.
struct ComputerProgramDesktopElementReading {
  std::optional<MacOSComputerWindowResolver> windows;
  std::optional<MacOSComputerRequestedPathReader> paths;
  MacOSComputerIndexPathResolver elements;
  MacOSComputerPageActionDirections pageScroll;
  std::optional<MacOSComputerSearchWindowTreeReading> tree;
  std::optional<MacOSComputerElementReferenceResolver> resolver;
  std::optional<MacOSComputerInspectExecutor> inspect;
  std::optional<MacOSComputerReadAccessibilityExecutor> reads;
};

// Acting on elements through accessibility: scrolling, text focus and reveal, and bringing the window
// forward first.
struct ComputerProgramDesktopAccessibilityActing {
  AccessibilityOwnProcess own;
  std::optional<MacOSComputerAccessibilityPageScrolling> scrolling;
  std::optional<MacOSComputerTextFieldFocus> textFocus;
  std::optional<MacOSComputerTextSelectionReveal> textReveal;
  std::optional<MacOSComputerAccessibilityCollaborators> operations;
  std::optional<MacOSComputerObservedRevealPageScroller> revealScroller;
  std::optional<MacOSComputerExactWindowForegroundPreparer> foregroundPreparer;
  std::optional<MacOSComputerExactWindowForegroundPreparation> foreground;
  std::optional<MacOSComputerAccessibilityExecutor> executor;
};

// Keyboard and pointer input. Background input: the focus events and sent keys for windows behind the
// person's, the focus leases of the keyboard and pointer executors (held for the program they serve),
// and their blocking form the executors call.
struct ComputerProgramDesktopInput {
  std::unique_ptr<platform::X11SessionInput> sessionInput;
  // The person's keyboard while the agent's foreground input runs, when a window of ours holds it.
  std::optional<MacOSComputerPersonFocusKeeper> personFocus;
  std::optional<MacOSComputerSyntheticFocusLeaseController> backgroundFocusController;
  std::optional<MacOSComputerBlockingFocusLeases> backgroundFocus;
  std::optional<MacOSComputerBlockingWindowAddressedScrollPoster> backgroundScrolls;
  std::unique_ptr<MacOSComputerXTestPointerExecutor> pointer;
  std::unique_ptr<MacOSComputerXTestKeyboardExecutor> keyboard;
};

// Switching accessibility on for the applications acted on, and restoring it.
struct ComputerProgramDesktopCompatibility {
  DesktopCompatibilityPreferences preferences;
  std::shared_ptr<MacOSComputerCompatibilityAssertion> assertion;
  std::optional<DesktopRunningApplications> runningApplications;
  std::optional<MacOSComputerWindowActivationFocusController> focusController;
  std::optional<AccessibilityWebReadiness> webReadiness;
  std::optional<AccessibilityEnablement> enablement;
};

// What an action changed: the applications and windows listed around it, the settling of the
// observation, and the menus protected meanwhile.
struct ComputerProgramDesktopActionObserving {
  std::optional<DesktopEntryRunningApplications> listedApplications;
  std::optional<DesktopActionWindowLists> actionWindowLists;
  std::optional<MacOSComputerObservationSettler> settler;
  MacOSComputerX11MenuEventTapSource menuTaps;
  std::optional<MacOSComputerMenuProtection> menuProtection;
  std::optional<ComputerProgramActionObservationParts> parts;
};

// The applications programs launch and focus, the native service over the executors, and the router the
// worker host reaches them through.
struct ComputerProgramDesktopRouting {
  std::optional<DesktopEntryApplications> applications;
  std::optional<AccessibilityProcessFocus> focus;
  std::optional<ComputerProgramExecutorServices> services;
  std::optional<ComputerProgramNativeRouter> router;
  std::optional<ComputerProgramRouterNatives> natives;
};

// Each group built in the order of its parts, over the desktop, its accessibility bus and the groups
// built before it.
void buildElementReading(ComputerProgramDesktopElementReading& reading, platform::X11Desktop& x11,
                         platform::AtspiAccessibilityClient& accessibility, foundation::Clock& clock);
void buildAccessibilityActing(ComputerProgramDesktopAccessibilityActing& acting, ComputerProgramDesktopElementReading& reading,
                              platform::AtspiAccessibilityClient& accessibility, MacOSComputerAgentWindowActivation& activations,
                              MacOSComputerSteadyPause& pause, foundation::Clock& clock, const MacOSComputerPointerExecutor& pointer);
void buildCompatibility(ComputerProgramDesktopCompatibility& compatibility, platform::X11Desktop& x11,
                        platform::AtspiAccessibilityClient& accessibility, MacOSComputerAgentWindowActivation& activations,
                        foundation::Clock& clock, foundation::BlockingExecutor& blocking);
// Its settler runs on `executor`.
void buildActionObserving(ComputerProgramDesktopActionObserving& observing, const boost::asio::any_io_executor& executor,
                          platform::X11Desktop& x11, platform::AtspiAccessibilityClient& accessibility, foundation::Clock& clock,
                          foundation::BlockingExecutor& blocking);

}  // namespace wayfern
