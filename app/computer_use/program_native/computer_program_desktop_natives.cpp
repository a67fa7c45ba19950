#include "app/computer_use/program_native/computer_program_desktop_natives.hpp"

#include <unistd.h>

#include <optional>

#include "app/computer_use/accessibility_enablement/accessibility_enablement.hpp"
#include "app/computer_use/accessibility_executor/accessibility_executor.hpp"
#include "app/computer_use/accessibility_executor/foreground_preparation.hpp"
#include "app/computer_use/action_pause/action_pause.hpp"
#include "app/computer_use/reveal_page_scroll/reveal_page_scroller.hpp"
#include "app/computer_use/scan_scroll/artifacts/scan_scroll_artifact_writer.hpp"
#include "app/computer_use/scan_scroll/executor/desktop_scan_scroll_executor.hpp"
#include "app/computer_use/text_preparation/text_field_focus_preparer.hpp"
#include "app/computer_use/text_selection_reveal/text_selection_reveal.hpp"
#include "app/computer_use/accessibility_enablement/compatibility_assertion.hpp"
#include "app/computer_use/accessibility_enablement/desktop_compatibility_preferences.hpp"
#include "app/computer_use/accessibility_enablement/running_applications.hpp"
#include "app/computer_use/accessibility_enablement/web_area_readiness.hpp"
#include "app/computer_use/accessibility_reader/page_scroll_directions.hpp"
#include "app/computer_use/capture/display_screen_capture_access.hpp"
#include "app/computer_use/capture/macos_computer_capture_executor.hpp"
#include "app/computer_use/element_resolution/canonical_element_resolver.hpp"
#include "app/computer_use/element_resolution/element_reference_resolver.hpp"
#include "app/computer_use/focus_control/synthetic_background_focus_controller.hpp"
#include "app/computer_use/focus_control/synthetic_focus_lease_controller.hpp"
#include "app/computer_use/input/foreground/agent_window_activation.hpp"
#include "app/computer_use/input/menu_protection/menu_event_tap.hpp"
#include "app/computer_use/observation/focus/action_focus_observer.hpp"
#include "app/computer_use/observation/inventory/action_window_inventory_executor.hpp"
#include "app/computer_use/observation/inventory/action_window_lists.hpp"
#include "app/computer_use/observation/listing/desktop_entry_running_applications.hpp"
#include "app/computer_use/observation/listing/list_applications_executor.hpp"
#include "app/computer_use/observation/listing/list_related_windows_executor.hpp"
#include "app/computer_use/observation/listing/list_windows_executor.hpp"
#include "app/computer_use/observation/settler/observation_initial_delay.hpp"
#include "app/computer_use/page_scroll/resolved_page_scroll.hpp"
#include "app/computer_use/keyboard_input/xtest_keyboard_executor.hpp"
#include "app/computer_use/scroll_poster/blocking_window_addressed_scroll_poster.hpp"
#include "app/computer_use/scroll_poster/x11_window_addressed_event_framework.hpp"
#include "app/computer_use/vision/macos_computer_view_image_executor.hpp"
#include "app/computer_use/pointer_input/xtest_pointer_executor.hpp"
#include "app/computer_use/program_native/computer_program_accessibility_executors.hpp"
#include "app/computer_use/program_native/computer_program_executor_services.hpp"
#include "app/computer_use/program_native/computer_program_native_router.hpp"
#include "app/computer_use/program_native/computer_program_router_natives.hpp"
#include "app/computer_use/program_native/desktop_entry_applications.hpp"
#include "app/computer_use/search/search_window_tree_reading.hpp"
#include "app/computer_use/window_resolution/window_resolver.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/desktop/window_list_shareable_content.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"
#include "platform/desktop/x11/x11_session_input.hpp"
#include "platform/desktop/x11/x11_window_screenshotter.hpp"
#include "platform/process_instance_identity.hpp"
#include "platform/text_recognition/tesseract/tesseract_text_recognizer.hpp"
#include "platform/text_recognition/unavailable_text_recognizer.hpp"

namespace wayfern {

// Declared in the order they are built: each part refers only to parts above it, and they end in the
// reverse order.
struct ComputerProgramDesktopNatives::Stack {
  Stack(foundation::Clock& clockUsed, foundation::BlockingExecutor& blockingUsed) : clock(clockUsed), blocking(blockingUsed) {}

  foundation::Clock& clock;
  foundation::BlockingExecutor& blocking;
  std::shared_ptr<platform::X11Desktop> desktop;
  std::shared_ptr<ComputerTargetOperationReporting> targetOperations;
  // Every window activation of the agent's input goes through it.
  std::optional<MacOSComputerAgentWindowActivation> activations;
  std::unique_ptr<platform::AtspiAccessibilityClient> client;
  std::unique_ptr<platform::WindowScreenshotter> screenshotter;
  std::unique_ptr<platform::TextRecognizer> recognizer;
  std::optional<DisplayScreenCaptureAccess> captureAccess;
  std::optional<platform::WindowListShareableContent> shareableContent;
  std::shared_ptr<MacOSComputerCaptureExecutor> capture;
  std::shared_ptr<MacOSComputerViewImageExecutor> vision;
  std::optional<MacOSComputerWindowResolver> windows;
  std::optional<MacOSComputerRequestedPathReader> paths;
  MacOSComputerIndexPathResolver elements;
  MacOSComputerPageActionDirections pageScroll;
  std::optional<MacOSComputerSearchWindowTreeReading> tree;
  std::optional<MacOSComputerElementReferenceResolver> resolver;
  AccessibilityOwnProcess own;
  // Every wait of the executors: steady, cut short by cancellation.
  MacOSComputerSteadyPause pause;
  std::optional<MacOSComputerAccessibilityPageScrolling> scrolling;
  std::optional<MacOSComputerAccessibilityFocus> textFocus;
  std::optional<MacOSComputerTextSelectionReveal> textReveal;
  std::optional<MacOSComputerAccessibilityCollaborators> operations;
  std::optional<MacOSComputerObservedRevealPageScroller> revealScroller;
  std::optional<MacOSComputerExactWindowForegroundPreparer> foregroundPreparer;
  std::optional<MacOSComputerExactWindowForegroundPreparation> foreground;
  std::optional<MacOSComputerAccessibilityExecutor> accessibilityActions;
  std::optional<MacOSComputerSearchExecutor> search;
  std::optional<MacOSComputerInspectExecutor> inspect;
  std::optional<MacOSComputerReadAccessibilityExecutor> reads;
  std::optional<DesktopEntryApplications> applications;
  std::optional<AccessibilityProcessFocus> focus;
  // Background input: the focus events and sent keys for windows behind the person's, the focus
  // leases of the keyboard and pointer executors (held for the program they serve), and their blocking
  // form the executors call.
  std::unique_ptr<platform::X11SessionInput> sessionInput;
  // The person's keyboard while the agent's foreground input runs, when a window of ours holds it.
  std::optional<MacOSComputerPersonFocusKeeper> personFocus;
  std::optional<MacOSComputerSyntheticFocusLeaseController> backgroundFocusController;
  std::optional<MacOSComputerBlockingFocusLeases> backgroundFocus;
  std::optional<MacOSComputerBlockingWindowAddressedScrollPoster> backgroundScrolls;
  std::unique_ptr<MacOSComputerXTestPointerExecutor> pointer;
  std::unique_ptr<MacOSComputerXTestKeyboardExecutor> keyboard;
  DesktopCompatibilityPreferences preferences;
  std::shared_ptr<MacOSComputerCompatibilityAssertion> assertion;
  std::optional<DesktopRunningApplications> runningApplications;
  std::optional<MacOSComputerWindowActivationFocusController> focusController;
  std::optional<AccessibilityWebReadiness> webReadiness;
  std::optional<AccessibilityEnablement> enablement;
  std::optional<DesktopEntryRunningApplications> listedApplications;
  std::optional<DesktopActionWindowLists> actionWindowLists;
  std::optional<MacOSComputerObservationSettler> settler;
  MacOSComputerX11MenuEventTapSource menuTaps;
  std::optional<MacOSComputerMenuProtection> menuProtection;
  std::optional<ComputerProgramActionObservationParts> actionObservation;
  std::optional<ComputerArtifactFolderDiskBudget> artifactBudget;
  std::optional<MacOSComputerDesktopScanScroll> scanScroll;
  std::optional<ComputerProgramExecutorServices> services;
  std::optional<ComputerProgramNativeRouter> router;
  std::optional<ComputerProgramRouterNatives> natives;
};

namespace {

// What every capture executor of the desktop is built from.
MacOSComputerCaptureExecutorParts captureParts(ComputerProgramDesktopNatives::Stack& stack) {
  return {
      .clock = stack.clock,
      .blocking = stack.blocking,
      .access = *stack.captureAccess,
      .windows = *stack.desktop,
      .shareableContent = *stack.shareableContent,
      .screenshotter = *stack.screenshotter,
      .recognizer = *stack.recognizer,
      .readFacts = [client = stack.client.get()](std::span<const MacOSComputerRelatedWindowListRecord> records) {
        return MacOSComputerRelatedWindowAXFacts::read(*client, records);
      },
      .readIdentity = &platform::readProcessInstanceIdentity,
      .ownProcessID = static_cast<std::int32_t>(::getpid()),
  };
}

// The window capture over its own connection to the display; recognition stays off (every "ocr" says why)
// when the recognizer's trained data is missing.
std::expected<void, std::string> openCapture(ComputerProgramDesktopNatives::Stack& stack, const std::string& displayName) {
  auto screenshotter = platform::X11WindowScreenshotter::open(displayName, stack.blocking);
  if (!screenshotter) return std::unexpected("the desktop program tool cannot capture windows: " + screenshotter.error());
  stack.screenshotter = std::move(*screenshotter);
  if (auto tesseract = platform::TesseractTextRecognizer::create({"eng"})) {
    stack.recognizer = std::move(*tesseract);
  } else {
    stack.recognizer = std::make_unique<platform::UnavailableTextRecognizer>(tesseract.error().message);
  }
  stack.captureAccess.emplace(displayName);
  stack.shareableContent.emplace(*stack.desktop, stack.blocking);
  stack.capture = std::make_shared<MacOSComputerCaptureExecutor>(captureParts(stack));
  return {};
}

// The vision route of the model service, when one is configured with an exchange.
std::shared_ptr<MacOSComputerViewImageExecutor> openVision(const std::optional<ComputerProgramVisionOptions>& options,
                                                           const boost::asio::any_io_executor& executor) {
  if (!options || options->modelServiceBaseURL.empty() || !options->exchange) return nullptr;
  const auto endpoint = MacOSComputerViewImageExecutor::responsesEndpoint(options->modelServiceBaseURL);
  return std::make_shared<MacOSComputerViewImageExecutor>(
      executor, MacOSComputerViewImageExecutor::Configuration{
                    std::string(MacOSComputerViewImageExecutor::kModelRequestName), endpoint, endpoint, options->exchange});
}

boost::asio::awaitable<void> sweepStaleCaptures(std::shared_ptr<ComputerCaptureArtifactWriter> writer) {
  auto sweeping = writer->sweepStaleCaptures();
  co_await std::move(sweeping);
}

}  // namespace

std::expected<std::shared_ptr<ComputerProgramDesktopNatives>, std::string> ComputerProgramDesktopNatives::open(
    ComputerProgramDesktopOptions options, const boost::asio::any_io_executor& executor, foundation::Clock& clock,
    foundation::BlockingExecutor& blocking) {
  auto stack = std::make_unique<Stack>(clock, blocking);
  platform::X11DesktopOptions desktopOptions;
  desktopOptions.displayName = options.displayName;
  desktopOptions.post = options.post;
  auto desktop = platform::X11Desktop::open(std::move(desktopOptions));
  if (!desktop) return std::unexpected("the desktop program tool cannot reach the X display: " + desktop.error().describe());
  stack->desktop = std::move(*desktop);
  auto& x11 = *stack->desktop;
  stack->activations.emplace(x11, x11, static_cast<std::int32_t>(::getpid()));
  auto& activations = *stack->activations;
  auto client = platform::AtspiAccessibilityClient::open(
      {options.sessionBusAddress, options.displayName, options.post, &x11, &x11, std::chrono::seconds(5)});
  if (!client) return std::unexpected("the desktop program tool cannot reach the accessibility bus: " + client.error());
  stack->client = std::move(*client);
  auto& accessibility = *stack->client;
  if (auto opened = openCapture(*stack, options.displayName); !opened) return std::unexpected(opened.error());

  stack->windows.emplace(x11, accessibility, clock);
  stack->paths.emplace(accessibility, clock, x11, *stack->windows);
  stack->tree.emplace(MacOSComputerSearchWindowTreeReading::Parts{accessibility, x11, clock, *stack->windows, stack->elements});
  stack->resolver.emplace(MacOSComputerElementReferenceResolver::Parts{accessibility, clock, x11, *stack->windows, *stack->paths,
                                                                       *stack->tree, stack->pageScroll});
  stack->scrolling.emplace(stack->own, stack->pause);
  stack->textFocus.emplace(stack->own, activations, stack->pause);
  stack->textReveal.emplace(stack->own);
  stack->operations.emplace(MacOSComputerAccessibilityCollaborators{*stack->scrolling, *stack->textFocus, *stack->textReveal,
                                                                    *stack->windows});
  stack->revealScroller.emplace(MacOSComputerObservedRevealPageScroller::Collaborators{
      accessibility, clock, *stack->windows, stack->elements, stack->pageScroll, *stack->operations, stack->own});
  stack->foregroundPreparer.emplace(activations, stack->pause);
  stack->foreground.emplace(*stack->foregroundPreparer);
  stack->accessibilityActions.emplace(MacOSComputerAccessibilityExecutorParts{
      accessibility, clock, stack->own, *stack->windows, stack->elements, stack->pageScroll, *stack->foreground, *stack->operations,
      {stack->pause, *stack->paths, *stack->revealScroller}});
  stack->search.emplace(executor,
                        MacOSComputerSearchDeadlineOperations{{&*stack->windows, &stack->elements},
                                                              {{&*stack->windows, &stack->elements, &*stack->scrolling}}},
                        MacOSComputerSearchExecutor::Parts{accessibility, x11, clock, blocking});
  stack->inspect.emplace(MacOSComputerVisibleTreeReader{.windowResolver = &*stack->windows, .scopedRootResolver = {}});
  stack->reads.emplace(*stack->paths, x11);
  stack->applications.emplace(x11, std::move(options.applicationDirectories), std::move(options.launchEnvironment));
  stack->focus.emplace(accessibility, platform::readProcessInstanceIdentity);
  // Without the session's input (a display without XInput 2) there are no leases, and background
  // keyboard and pointer input fails typed.
  if (auto sessionInput = platform::X11SessionInput::open(options.displayName, std::chrono::seconds(5))) {
    stack->sessionInput = std::move(*sessionInput);
    auto& sessionInputs = *stack->sessionInput;
    // A stolen focus goes back to the window the person had: that is no activation of the agent's.
    stack->backgroundFocusController.emplace(
        MacOSComputerSyntheticFocusControllerParts{executor, clock, blocking, x11, x11, sessionInputs, sessionInputs, &x11});
    stack->backgroundFocus.emplace(*stack->backgroundFocusController, executor);
  }
  stack->personFocus.emplace(MacOSComputerPersonFocusKeeper::Parts{x11, activations, stack->sessionInput.get(), clock,
                                                                   static_cast<std::int32_t>(::getpid())});
  activations.keepPersonFocusWith(*stack->personFocus);
  const auto* backgroundFocus = stack->backgroundFocus ? &*stack->backgroundFocus : nullptr;
  // Background scrolls, clicks, presses and drags go to a window that reads them as sent buttons; the
  // pointer is never moved for them.
  stack->backgroundScrolls.emplace(clock, X11WindowAddressedEventFramework::open(options.displayName, std::chrono::seconds(5)));
  auto pointer = MacOSComputerXTestPointerExecutor::open(
      options.displayName, {accessibility, clock, x11, activations, *stack->resolver, backgroundFocus, &*stack->backgroundScrolls,
                            &*stack->backgroundScrolls});
  if (!pointer) return std::unexpected("the desktop program tool cannot deliver pointer input: " + pointer.error());
  stack->pointer = std::move(*pointer);
  auto keyboard = MacOSComputerXTestKeyboardExecutor::open(
      options.displayName,
      {x11, activations, *stack->pointer, stack->pause, &accessibility, backgroundFocus, stack->sessionInput.get()});
  if (!keyboard) return std::unexpected("the desktop program tool cannot deliver keyboard input: " + keyboard.error());
  stack->keyboard = std::move(*keyboard);
  stack->assertion = std::make_shared<MacOSComputerCompatibilityAssertion>(stack->preferences, clock);
  stack->runningApplications.emplace(x11);
  stack->focusController.emplace(activations, blocking);
  stack->webReadiness.emplace(accessibility, x11, clock, blocking);
  stack->enablement.emplace(accessibility, x11, *stack->webReadiness, blocking,
                            ApplicationCompatibilityServices{*stack->runningApplications, stack->assertion, *stack->focusController,
                                                             x11, clock});

  stack->listedApplications.emplace(x11, x11);
  stack->actionWindowLists.emplace(x11, [&applications = *stack->listedApplications](std::int32_t processID) {
    std::optional<ComputerActionApplicationFacts> facts;
    if (const auto running = applications.runningApplication(processID)) {
      facts = ComputerActionApplicationFacts{running->localizedName, running->bundleIdentifier};
    }
    return facts;
  });
  stack->settler.emplace(executor, MacOSComputerObservationSettler::Parts{accessibility, x11, clock, blocking,
                                                                          platform::readProcessInstanceIdentity,
                                                                          observationInitialDelayOfProcess});
  // Menu notifications are handled off the main context, where their accessibility reads may block.
  stack->menuProtection.emplace(MacOSComputerMenuProtectionEnvironment{accessibility, stack->menuTaps, x11},
                                [&blocking](std::function<void()> job) { blocking.post(std::move(job)); });
  stack->actionObservation.emplace(ComputerProgramActionObservationParts{
      *stack->settler,
      MacOSComputerActionWindowObservationParts{
          [&lists = *stack->actionWindowLists, &blocking] {
            return std::make_unique<MacOSComputerActionWindowInventoryExecutor>(lists, blocking);
          },
          [&accessibility, &x11, &blocking] {
            return std::make_unique<MacOSComputerActionFocusObserver>(
                MacOSComputerActionFocusObserver::Parts{accessibility, x11, blocking});
          },
          clock, platform::readProcessInstanceIdentity},
      *stack->menuProtection, blocking});

  ComputerNativeService service;
  service.applicationDescriptions = options.applicationDescriptions;
  service.listApplicationsExecutor = std::make_shared<MacOSComputerListApplicationsExecutor>(
      executor, blocking, ComputerApplicationWindowProcessScanner(x11), *stack->listedApplications, x11);
  service.listWindowsExecutor = std::make_shared<MacOSComputerListWindowsExecutor>(
      executor, blocking,
      ComputerApplicationWindowFilterContext{x11, accessibility, *stack->listedApplications, static_cast<std::int32_t>(::getpid())});
  service.listRelatedWindowsExecutor = std::make_shared<MacOSComputerListRelatedWindowsExecutor>(executor, blocking, x11, accessibility);
  service.elementReferenceResolver = std::make_shared<BlockingComputerElementReferenceResolver>(*stack->resolver, blocking);
  service.elementIDAliasStore = std::make_shared<ComputerElementIDAliasStore>(clock);
  service.axEnablement = std::make_shared<BlockingComputerAXEnablementRestore>(*stack->enablement, blocking);
  service.inspectExecutor = std::make_shared<BlockingComputerInspectExecutor>(
      BlockingComputerInspectExecutor::Parts{*stack->inspect, accessibility, x11, clock, blocking});
  service.readAccessibilityExecutor = std::make_shared<BlockingComputerReadAccessibilityExecutor>(*stack->reads, blocking);
  service.accessibilityExecutor = std::make_shared<BlockingComputerAccessibilityExecutor>(*stack->accessibilityActions, x11, blocking);
  service.clock = &clock;
  service.captureExecutor = stack->capture;
  service.screenCapturePermissionPrompter = options.screenCapturePermissionPrompter;
  stack->targetOperations = std::move(options.targetOperations);
  stack->vision = openVision(options.vision, executor);
  service.describeExecutor = stack->vision;
  service.viewImageComputerUseExecutor = stack->vision;
  service.windowList = &x11;
  service.blocking = &blocking;
  service.ownProcessID = static_cast<std::int32_t>(::getpid());
  if (options.artifactRoot) {
    stack->artifactBudget.emplace(*options.artifactRoot);
    service.captureArtifactWriter = std::make_shared<ComputerCaptureArtifactWriter>(clock, blocking, *stack->artifactBudget,
                                                                                  *options.artifactRoot / "Captures");
    foundation::spawnTask(executor, sweepStaleCaptures(service.captureArtifactWriter), "stale capture sweep");
    // Before this run's first scan: the scans of earlier runs are swept (opening already blocks).
    MacOSComputerScanScrollArtifactWriter::sweepEarlierRunFolders(*stack->artifactBudget, *options.artifactRoot / "ScrollScans");
    // Scan-scrolls scroll through a pointer executor of their own.
    auto scanPointer = MacOSComputerXTestPointerExecutor::open(
        options.displayName, {accessibility, clock, x11, activations, *stack->resolver, nullptr, &*stack->backgroundScrolls});
    if (!scanPointer) return std::unexpected("the desktop program tool cannot scroll regions: " + scanPointer.error());
    stack->scanScroll.emplace(executor, MacOSComputerDesktopScanScrollParts{
        .capture = captureParts(*stack),
        .client = accessibility,
        .treeReader = {.windowResolver = &*stack->windows, .scopedRootResolver = {}},
        .targetResolver = {&*stack->windows, &stack->elements, &*stack->scrolling},
        .paths = *stack->paths,
        .revealScroller = *stack->revealScroller,
        .pointer = std::move(*scanPointer),
        .budget = *stack->artifactBudget,
        .artifactRoot = *options.artifactRoot,
    });
    service.scanScrollExecutor = stack->scanScroll->executor();
  }
  stack->services.emplace(ComputerProgramExecutorServices::Parts{service, *stack->search});
  std::optional<AgentApplicationDescriptionCatalog> catalog;
  if (options.applicationDescriptions) catalog = *options.applicationDescriptions;
  stack->router.emplace(ComputerProgramNativeRouterParts{x11, *stack->applications, *stack->focus, *stack->services, clock, blocking,
                                                         std::move(catalog), platform::readProcessInstanceIdentity,
                                                         [] { return static_cast<std::int32_t>(::getpid()); },
                                                         service.elementIDAliasStore.get(), &*stack->enablement,
                                                         stack->pointer.get(), &*stack->actionObservation, stack->keyboard.get(),
                                                         stack->targetOperations.get()});
  // A program's background focus leases are its own until it ends.
  ComputerProgramRouterNatives::ProgramEnd programEnd;
  if (auto* controller = stack->backgroundFocusController ? &*stack->backgroundFocusController : nullptr) {
    programEnd = [controller](foundation::Uuid programID) { return controller->endProgram(programID); };
  }
  stack->natives.emplace(*stack->router, stack->services->service(),
                         [executor, &parts = stack->actionObservation->windows] {
                           return std::make_shared<MacOSComputerProgramActionWindowObservations>(executor, parts);
                         },
                         &*stack->actionObservation, &activations, std::move(programEnd));
  return std::make_shared<ComputerProgramDesktopNatives>(std::move(stack));
}

ComputerProgramDesktopNatives::ComputerProgramDesktopNatives(std::unique_ptr<Stack> stack) : stack_(std::move(stack)) {}

ComputerProgramDesktopNatives::~ComputerProgramDesktopNatives() = default;

ComputerProgramRouterNatives& ComputerProgramDesktopNatives::routing() { return *stack_->natives; }

ComputerProgramNativeRouter& ComputerProgramDesktopNatives::router() { return *stack_->router; }

}  // namespace wayfern
