#include "app/computer_use/program_native/computer_program_desktop_natives.hpp"

#include <unistd.h>

#include <optional>

#include "app/computer_use/observation/listing/list_applications_executor.hpp"
#include "app/computer_use/observation/listing/list_related_windows_executor.hpp"
#include "app/computer_use/observation/listing/list_windows_executor.hpp"
#include "app/computer_use/program_native/computer_program_accessibility_executors.hpp"
#include "app/computer_use/program_native/computer_program_desktop_stack.hpp"
#include "app/computer_use/scan_scroll/artifacts/scan_scroll_artifact_writer.hpp"
#include "app/computer_use/scroll_poster/x11_window_addressed_event_framework.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "platform/desktop/x11/x11_window_screenshotter.hpp"
#include "platform/process_instance_identity.hpp"
#include "platform/text_recognition/tesseract/tesseract_text_recognizer.hpp"
#include "platform/text_recognition/unavailable_text_recognizer.hpp"

namespace wayfern {

// Declared in the order they are built: each part, and each group, refers only to parts above it, and they
// end in the reverse order.
struct ComputerProgramDesktopNatives::Stack {
  Stack(foundation::Clock& clockUsed, foundation::BlockingExecutor& blockingUsed) : clock(clockUsed), blocking(blockingUsed) {}

  foundation::Clock& clock;
  foundation::BlockingExecutor& blocking;
  std::shared_ptr<platform::X11Desktop> desktop;
  std::shared_ptr<ComputerTargetOperationReporting> targetOperations;
  // Every window activation of the agent's input goes through it.
  std::optional<MacOSComputerAgentWindowActivation> activations;
  std::unique_ptr<platform::AtspiAccessibilityClient> client;
  ComputerProgramDesktopCapture capture;
  std::shared_ptr<MacOSComputerViewImageExecutor> vision;
  ComputerProgramDesktopElementReading reading;
  // Every wait of the executors: steady, cut short by cancellation.
  MacOSComputerSteadyPause pause;
  ComputerProgramDesktopInput input;
  ComputerProgramDesktopAccessibilityActing acting;
  std::optional<MacOSComputerSearchExecutor> search;
  ComputerProgramDesktopCompatibility compatibility;
  ComputerProgramDesktopActionObserving observing;
  std::optional<ComputerArtifactFolderDiskBudget> artifactBudget;
  std::optional<MacOSComputerDesktopScanScroll> scanScroll;
  ComputerProgramDesktopRouting routing;
};

namespace {

// What every capture executor of the desktop is built from.
MacOSComputerCaptureExecutorParts captureParts(ComputerProgramDesktopNatives::Stack& stack) {
  return {
      .clock = stack.clock,
      .blocking = stack.blocking,
      .access = *stack.capture.access,
      .windows = *stack.desktop,
      .shareableContent = *stack.capture.shareableContent,
      .screenshotter = *stack.capture.screenshotter,
      .recognizer = *stack.capture.recognizer,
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
  stack.capture.screenshotter = std::move(*screenshotter);
  if (auto tesseract = platform::TesseractTextRecognizer::create({"eng"})) {
    stack.capture.recognizer = std::move(*tesseract);
  } else {
    stack.capture.recognizer = std::make_unique<platform::UnavailableTextRecognizer>(tesseract.error().message);
  }
  stack.capture.access.emplace(displayName);
  stack.capture.shareableContent.emplace(*stack.desktop, stack.blocking);
  stack.capture.executor = std::make_shared<MacOSComputerCaptureExecutor>(captureParts(stack));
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

  auto& reading = stack->reading;
  auto& input = stack->input;
  auto& routing = stack->routing;
  buildElementReading(reading, x11, accessibility, clock);
  // Without the session's input (a display without XInput 2) there are no leases, and background
  // keyboard and pointer input fails typed.
  if (auto sessionInput = platform::X11SessionInput::open(options.displayName, std::chrono::seconds(5))) {
    input.sessionInput = std::move(*sessionInput);
    auto& sessionInputs = *input.sessionInput;
    // A stolen focus goes back to the window the person had: that is no activation of the agent's.
    input.backgroundFocusController.emplace(
        MacOSComputerSyntheticFocusControllerParts{executor, clock, blocking, x11, x11, sessionInputs, sessionInputs, &x11});
    input.backgroundFocus.emplace(*input.backgroundFocusController, executor);
  }
  input.personFocus.emplace(MacOSComputerPersonFocusKeeper::Parts{x11, activations, input.sessionInput.get(), clock,
                                                                  static_cast<std::int32_t>(::getpid())});
  activations.keepPersonFocusWith(*input.personFocus);
  const auto* backgroundFocus = input.backgroundFocus ? &*input.backgroundFocus : nullptr;
  // Background scrolls, clicks, presses and drags go to a window that reads them as sent buttons; the
  // pointer is never moved for them.
  input.backgroundScrolls.emplace(clock, X11WindowAddressedEventFramework::open(options.displayName, std::chrono::seconds(5)));
  auto pointer = MacOSComputerXTestPointerExecutor::open(
      options.displayName, {accessibility, clock, x11, activations, *reading.resolver, backgroundFocus, &*input.backgroundScrolls,
                            &*input.backgroundScrolls});
  if (!pointer) return std::unexpected("the desktop program tool cannot deliver pointer input: " + pointer.error());
  input.pointer = std::move(*pointer);
  auto keyboard = MacOSComputerXTestKeyboardExecutor::open(
      options.displayName,
      {x11, activations, *input.pointer, stack->pause, &accessibility, backgroundFocus, input.sessionInput.get()});
  if (!keyboard) return std::unexpected("the desktop program tool cannot deliver keyboard input: " + keyboard.error());
  input.keyboard = std::move(*keyboard);
  buildAccessibilityActing(stack->acting, reading, accessibility, activations, stack->pause, clock, *input.pointer);
  stack->search.emplace(executor,
                        MacOSComputerSearchDeadlineOperations{
                            {&*reading.windows, &reading.elements},
                            {{&*reading.windows, &reading.elements, &*stack->acting.scrolling}}},
                        MacOSComputerSearchExecutor::Parts{accessibility, x11, clock, blocking});
  routing.applications.emplace(x11, std::move(options.applicationDirectories), std::move(options.launchEnvironment));
  routing.focus.emplace(accessibility, platform::readProcessInstanceIdentity);
  buildCompatibility(stack->compatibility, x11, accessibility, activations, clock, blocking);

  buildActionObserving(stack->observing, executor, x11, accessibility, clock, blocking);

  ComputerNativeService service;
  service.applicationDescriptions = options.applicationDescriptions;
  service.listApplicationsExecutor = std::make_shared<MacOSComputerListApplicationsExecutor>(
      executor, blocking, MacOSComputerApplicationWindowProcessScanner(x11), *stack->observing.listedApplications, x11);
  service.listWindowsExecutor = std::make_shared<MacOSComputerListWindowsExecutor>(
      executor, blocking,
      ComputerApplicationWindowFilterContext{x11, accessibility, *stack->observing.listedApplications, static_cast<std::int32_t>(::getpid())});
  service.listRelatedWindowsExecutor = std::make_shared<MacOSComputerListRelatedWindowsExecutor>(executor, blocking, x11, accessibility);
  service.elementReferenceResolver = std::make_shared<BlockingComputerElementReferenceResolver>(*reading.resolver, blocking);
  service.elementIDAliasStore = std::make_shared<ComputerElementIDAliasStore>(clock);
  service.axEnablement = std::make_shared<BlockingComputerAXEnablementRestore>(*stack->compatibility.enablement, blocking);
  service.inspectExecutor = std::make_shared<BlockingComputerInspectExecutor>(
      BlockingComputerInspectExecutor::Parts{*reading.inspect, accessibility, x11, clock, blocking});
  service.readAccessibilityExecutor = std::make_shared<BlockingComputerReadAccessibilityExecutor>(*reading.reads, blocking);
  service.accessibilityExecutor = std::make_shared<BlockingComputerAccessibilityExecutor>(*stack->acting.executor, x11, blocking);
  service.clock = &clock;
  service.captureExecutor = stack->capture.executor;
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
        options.displayName, {accessibility, clock, x11, activations, *reading.resolver, nullptr, &*input.backgroundScrolls});
    if (!scanPointer) return std::unexpected("the desktop program tool cannot scroll regions: " + scanPointer.error());
    stack->scanScroll.emplace(executor, MacOSComputerDesktopScanScrollParts{
        .capture = captureParts(*stack),
        .client = accessibility,
        .treeReader = {.windowResolver = &*reading.windows, .scopedRootResolver = {}},
        .targetResolver = {&*reading.windows, &reading.elements, &*stack->acting.scrolling},
        .paths = *reading.paths,
        .revealScroller = *stack->acting.revealScroller,
        .pointer = std::move(*scanPointer),
        .budget = *stack->artifactBudget,
        .artifactRoot = *options.artifactRoot,
    });
    service.scanScrollExecutor = stack->scanScroll->executor();
  }
  routing.services.emplace(ComputerProgramExecutorServices::Parts{service, *stack->search});
  std::optional<AgentApplicationDescriptionCatalog> catalog;
  if (options.applicationDescriptions) catalog = *options.applicationDescriptions;
  routing.router.emplace(ComputerProgramNativeRouterParts{x11, *routing.applications, *routing.focus, *routing.services, clock, blocking,
                                                          std::move(catalog), platform::readProcessInstanceIdentity,
                                                          [] { return static_cast<std::int32_t>(::getpid()); },
                                                          service.elementIDAliasStore.get(), &*stack->compatibility.enablement,
                                                          input.pointer.get(), &*stack->observing.parts, input.keyboard.get(),
                                                          stack->targetOperations.get()});
  // A program's background focus leases are its own until it ends.
  ComputerProgramRouterNatives::ProgramEnd programEnd;
  if (auto* controller = input.backgroundFocusController ? &*input.backgroundFocusController : nullptr) {
    programEnd = [controller](foundation::Uuid programID) { return controller->endProgram(programID); };
  }
  routing.natives.emplace(*routing.router, routing.services->service(),
                          [executor, &parts = stack->observing.parts->windows] {
                            return std::make_shared<MacOSComputerProgramActionWindowObservations>(executor, parts);
                          },
                          &*stack->observing.parts, &activations, std::move(programEnd));
  return std::make_shared<ComputerProgramDesktopNatives>(std::move(stack));
}

ComputerProgramDesktopNatives::ComputerProgramDesktopNatives(std::unique_ptr<Stack> stack) : stack_(std::move(stack)) {}

ComputerProgramDesktopNatives::~ComputerProgramDesktopNatives() = default;

ComputerProgramRouterNatives& ComputerProgramDesktopNatives::routing() { return *stack_->routing.natives; }

ComputerProgramNativeRouter& ComputerProgramDesktopNatives::router() { return *stack_->routing.router; }

}  // namespace wayfern
