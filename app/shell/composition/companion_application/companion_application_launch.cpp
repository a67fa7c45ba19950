#include "app/shell/composition/companion_application/companion_application_launch.hpp"

#include <unistd.h>

#include "app/agent_tools/companion_successor/companion_successor_attachment_relay.hpp"
#include "app/companion/activation/companion_activation_controller.hpp"
#include "app/companion/activation_requests/companion_activation_request_factory.hpp"
#include "app/companion/closed_window_proofs/companion_closed_window_proof_store.hpp"
#include "app/companion/entry_points/companion_entry_services.hpp"
#include "app/companion/entry_points/home_companion_open_controller.hpp"
#include "app/companion/entry_points/home_companion_window_selector.hpp"
#include "app/companion/fullscreen_tiles_x11/x11_fullscreen_tile_spaces.hpp"
#include "app/companion/desktop/desktop_companion_running_applications.hpp"
#include "app/companion/desktop/macos_companion_recovery_descriptor_capture.hpp"
#include "app/companion/host_composition/companion_host_composition.hpp"
#include "app/owned_windows/macos_attached_surface_frame_committer.hpp"
#include "app/owned_windows/owned_window_registry.hpp"
#include "app/companion/presentation/activation_display/companion_application_activation_display_resolver.hpp"
#include "app/companion/successor_activation/companion_agent_successor_activation_coordinator.hpp"
#include "app/companion/successor_activation/companion_successor_companion_opening.hpp"
#include "app/companion/target_window/gtk/gtk_companion_local_target_windows.hpp"
#include "app/computer_use/observation/liveness/target_window_liveness.hpp"
#include "app/windows/desktop_topology/screen_desktop_topology_provider.hpp"
#include "app/windows/focused_window/ax_focused_window_discovery_source.hpp"
#include "app/windows/observation_factory/mac_os_window_observation_controller_factory.hpp"
#include "app/windows/on_screen_order/cg_window_order_query.hpp"
#include "app/windows/window_classification/ax_window_standard_control_classification_source.hpp"
#include "app/windows/pointer_sources/mac_os_primary_pointer_interaction_source.hpp"
#include "app/shell/composition/companion_successor/companion_successor_attachment_handler.hpp"
#include "app/windows/workspace_sources/ns_workspace_application_activation_source.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "platform/desktop/gtk/gtk_own_windows.hpp"
#include "platform/desktop/window_levels.hpp"

namespace wayfern {

namespace {

// How often a companion's window observations read a moving target: the panel follows at this cadence.
constexpr auto kObservationInterval = std::chrono::milliseconds(50);
// The window server's records are read as the desktop announces a change; this is the fallback.
constexpr auto kWindowServerFallbackInterval = std::chrono::seconds(1);

std::string describeItem(const CompanionApplicationShutdownItem& item) {
  return std::visit(CaseVisitor{
                        [](const CompanionApplicationShutdownItem::closed& closed) {
                          return "closed " + closed.activationID.rawValue.text();
                        },
                        [](const CompanionApplicationShutdownItem::unresolved& unresolved) {
                          return "unresolved " + unresolved.claim.activationID.rawValue.text();
                        },
                        [](const CompanionApplicationShutdownItem::failed& failed) {
                          return "failed " + failed.activationID.rawValue.text() + " (" +
                                 std::string(failed.failure.code()) + ")";
                        }},
                    item.value);
}

}  // namespace

// What the companions read, opened once; it outlives the runtime and every host.
struct CompanionApplicationLaunch::Desktop {
  std::shared_ptr<platform::X11Desktop> x11;
  // Shared with the browser side, which reads the same desktop.
  std::shared_ptr<platform::AtspiAccessibilityClient> accessibility;
  std::shared_ptr<AXWindowObservationSource> observations;
  std::unique_ptr<GtkCompanionLocalTargetWindows> localWindows;
  // Where a panel becomes a tile beside a full-screen target; every tile panel goes before it.
  std::unique_ptr<X11FullscreenTileSpaces> tileSpaces;
  OwnedWindowRegistry ownedWindows;
  MacOSAttachedSurfaceFrameCommitter frameCommitter;
  // The accessibility calls wait on other applications, up to their deadline each: threads of their own.
  // They end before the client they use goes.
  foundation::BlockingExecutor accessibilityCalls{2};
};

std::shared_ptr<platform::X11Desktop> CompanionApplicationLaunch::desktop() const {
  return desktop_ ? desktop_->x11 : nullptr;
}

std::shared_ptr<platform::AccessibilityClient> CompanionApplicationLaunch::accessibility() const {
  return desktop_ ? desktop_->accessibility : nullptr;
}

std::shared_ptr<AXWindowObservationSource> CompanionApplicationLaunch::observationSource() const {
  return desktop_ ? desktop_->observations : nullptr;
}

// The successor coordinator and what it opens companions through: the runtime's request factory and
// activation controller.
class CompanionApplicationLaunch::Successor final : public CompanionSuccessorCompanionOpening {
 public:
  Successor(const CompanionApplicationRuntime& runtime, std::shared_ptr<CompanionActivationRequestFactory> factory,
            Desktop& desktop, foundation::BlockingExecutor& blocking)
      : factory_(std::move(factory)),
        controller_(runtime.activationController()),
        applications_(*desktop.x11),
        descriptorCapture_(*desktop.accessibility, applications_, blocking),
        coordinator_(std::make_shared<CompanionAgentSuccessorActivationCoordinator>(
            CompanionAgentSuccessorActivationServices{*runtime.activationRegistry(), *runtime.bindingStore(),
                                                      runtime.captureScopeID(), *desktop.x11, *desktop.x11,
                                                      descriptorCapture_, *this})) {}

  std::expected<CompanionActivationRequest, CompanionActivationRequestFactoryFailure> makeRequest(
      CompanionActivationTarget target, CompanionActivationID activationID, ThreadID threadID,
      CompanionInitialTargetActivationPolicy policy) override {
    return factory_->makeRequest(target, activationID, threadID, policy);
  }
  boost::asio::awaitable<std::expected<CompanionActivationClaim, CompanionActivationControllerFailure>> activate(
      CompanionActivationRequest request) override {
    return controller_->activate(std::move(request));
  }
  std::weak_ptr<CompanionAgentSuccessorActivating> coordinator() const { return coordinator_; }

 private:
  std::shared_ptr<CompanionActivationRequestFactory> factory_;
  std::shared_ptr<CompanionActivationController> controller_;
  DesktopCompanionRunningApplications applications_;
  MacOSCompanionRecoveryDescriptorCapturer descriptorCapture_;
  std::shared_ptr<CompanionAgentSuccessorActivationCoordinator> coordinator_;
};

// What the entry points read the desktop through: the window order, the standard controls of a window
// and the recovery descriptor of the window a companion opens for.
struct CompanionApplicationLaunch::EntryDesktop {
  EntryDesktop(Desktop& desktop, foundation::BlockingExecutor& blocking)
      : applications(*desktop.x11), descriptorCapture(std::make_shared<MacOSCompanionRecoveryDescriptorCapturer>(
                                        *desktop.accessibility, applications, blocking)) {}
  DesktopCompanionRunningApplications applications;
  std::shared_ptr<MacOSCompanionRecoveryDescriptorCapturer> descriptorCapture;
  platform::GtkOwnWindows ownWindows;
};

// Whether a window's owner still lists it, over the launch's accessibility client: on the main context,
// where the desktop is opened. Before that, and after the launch went, the tree cannot be read, which the
// liveness check takes as no accessibility access.
class CompanionApplicationLaunch::DesktopPresence final : public ComputerTargetWindowAccessibilityPresenceReading,
                                                          private foundation::Actor {
 public:
  DesktopPresence(const boost::asio::any_io_executor& mainExecutor, foundation::BlockingExecutor& blocking)
      : Actor(mainExecutor), blocking_(blocking) {}

  // Main context.
  void open(platform::AccessibilityClient& client) { reader_.emplace(AXWindowElementLocator(client), blocking_); }
  void close() { reader_.reset(); }

  boost::asio::awaitable<std::expected<void, AccessibilityObservationFailure>> readPresence(WindowIdentity identity) override {
    return onStrand([this, identity]() -> boost::asio::awaitable<std::expected<void, AccessibilityObservationFailure>> {
      if (!reader_) co_return std::unexpected(AccessibilityObservationFailure::permissionDenied{});
      co_return co_await reader_->readPresence(identity);
    });
  }

 private:
  foundation::BlockingExecutor& blocking_;
  std::optional<MacOSComputerTargetWindowAccessibilityPresenceReader> reader_;  // main context
};

// The liveness executor with what it reads, so that the agent runtime may hold it longer than the launch.
class CompanionApplicationLaunch::OwnedLiveness final : public ComputerTargetWindowLivenessExecuting {
 public:
  OwnedLiveness(const boost::asio::any_io_executor& executor, foundation::Clock& clock,
                std::shared_ptr<CompanionClosedWindowProofStore> proofs, std::shared_ptr<DesktopPresence> presence)
      : proofs_(std::move(proofs)), presence_(std::move(presence)), executor_(executor, clock, *proofs_, *presence_) {}

  boost::asio::awaitable<ComputerTargetWindowLivenessOutcome> execute(WindowIdentity identity) override {
    return executor_.execute(identity);
  }

 private:
  std::shared_ptr<CompanionClosedWindowProofStore> proofs_;
  std::shared_ptr<DesktopPresence> presence_;
  MacOSComputerTargetWindowLivenessExecutor executor_;
};

std::shared_ptr<CompanionApplicationLaunch> CompanionApplicationLaunch::create(Options options) {
  return std::make_shared<CompanionApplicationLaunch>(ConstructionToken{}, std::move(options));
}

CompanionApplicationLaunch::CompanionApplicationLaunch(ConstructionToken, Options options)
    : options_(std::move(options)),
      liveness_{std::make_shared<CompanionClosedWindowProofStore>(options_.actorExecutor, *options_.clock),
                std::make_shared<DesktopPresence>(options_.mainExecutor, *options_.blocking), nullptr} {
  liveness_.executor =
      std::make_shared<OwnedLiveness>(options_.actorExecutor, *options_.clock, liveness_.proofs, liveness_.presence);
}

// The client the presence reads over goes with the desktop.
CompanionApplicationLaunch::~CompanionApplicationLaunch() { liveness_.presence->close(); }

void CompanionApplicationLaunch::start() {
  if (startRequested_) return;
  startRequested_ = true;
  if (options_.desktop.displayName.empty()) {
    desktopUnavailable_ = "no X11 display";
    if (options_.log) options_.log("unavailable: companionApplication (no X11 display)");
    return;
  }
  foundation::spawnTask(options_.mainExecutor, open(weak_from_this(), options_), "companion desktop opening");
}

void CompanionApplicationLaunch::whenComposed(std::function<void(const CompanionApplicationService&)> observer) {
  if (service_) return observer(*service_);
  observers_.push_back(std::move(observer));
}

boost::asio::awaitable<void> CompanionApplicationLaunch::open(std::weak_ptr<CompanionApplicationLaunch> weak,
                                                              Options options) {
  auto opening = options.blocking->run(
      [options]() mutable { return openAccessibleDesktop(std::move(options.desktop), options.sessionBusAddress); });
  auto opened = co_await std::move(opening);
  if (auto self = weak.lock()) self->compose(std::move(opened));
}

void CompanionApplicationLaunch::compose(AccessibleDesktop opened) {
  // Termination came first: no companion can open any more.
  if (shutDownRequested_) return;
  auto localWindows = GtkCompanionLocalTargetWindows::open();
  auto tileSpaces = X11FullscreenTileSpaces::open(options_.desktop.displayName);
  if (!opened.desktop || !opened.accessibility || !localWindows || !tileSpaces) {
    desktopUnavailable_ = !opened.desktop         ? opened.desktop.error().describe()
                          : !opened.accessibility ? opened.accessibility.error()
                          : !localWindows         ? localWindows.error()
                                                  : tileSpaces.error();
    if (options_.log) options_.log("unavailable: companionApplication (" + *desktopUnavailable_ + ")");
    return;
  }
  desktop_ = std::make_unique<Desktop>();
  desktop_->x11 = std::move(*opened.desktop);
  desktop_->accessibility = std::move(*opened.accessibility);
  desktop_->localWindows = std::move(*localWindows);
  desktop_->tileSpaces = std::move(*tileSpaces);
  liveness_.presence->open(*desktop_->accessibility);
  const auto& x11 = desktop_->x11;
  const auto lanes = blockingAccessibilityCallLanes(desktop_->accessibilityCalls);
  auto topology = std::make_shared<ScreenDesktopTopologyProvider>(x11);
  auto factory = MacOSWindowObservationControllerFactory::make(
      {options_.mainExecutor, *options_.clock, *options_.blocking, topology, *desktop_->accessibility, lanes, x11, x11,
       x11, x11, x11},
      kObservationInterval, kWindowServerFallbackInterval, kObservationInterval);
  if (!factory) {
    if (options_.log) options_.log("unavailable: companionApplication (the window observation sources are refused)");
    return setService({CompanionApplicationCompositionFailure::observationFactory(factory.error())});
  }
  desktop_->observations = (*factory)->rawAccessibilitySource();
  // One query serves the display resolver and every host's ordering.
  auto windowOrder = std::make_shared<CGWindowOrderQuery>(options_.mainExecutor, lanes(), x11, *options_.clock);
  CompanionHostSharedSources shared{
      .topologyProvider = topology,
      .observationFactory = *factory,
      .focusedWindowSource = AXFocusedWindowDiscoverySource::make(options_.mainExecutor, *desktop_->accessibility, lanes),
      .applicationActivationSource =
          NSWorkspaceApplicationActivationSource::make(options_.mainExecutor, *options_.clock, x11, lanes()),
      .pointerInteractionSource = MacOSPrimaryPointerInteractionSource::make(options_.mainExecutor, x11),
      .applicationActivationDisplayResolver = std::make_shared<const CompanionApplicationActivationDisplayResolver>(
          windowOrder, topology, static_cast<int>(platform::kNormalWindowLevel)),
      .windowOrderingSource = windowOrder,
      .frameCommitter = &desktop_->frameCommitter,
      // Replaced by the runtime's, with its frame tolerance, when it asks for the composition.
      .placementPolicy = CompanionPlacementPolicy(CompanionPlacementConfiguration::applicationValues()),
      .frameTolerance = kCompanionFrameTolerance,
      .browserConnectionPreparation = options_.browserConnectionPreparation};
  CompanionHostDesktop hostDesktop{
      .mainExecutor = options_.mainExecutor,
      .clock = options_.clock,
      .settingsExecutor = options_.settingsExecutor,
      .windowServer = x11,
      .targetWindows = {*desktop_->accessibility, *x11, *x11, *x11, *x11, *options_.blocking, *desktop_->localWindows,
                        options_.mainExecutor, ::getpid()},
      .ownedWindows = &desktop_->ownedWindows,
      .managedSpaceWindowLists = x11,
      .fullscreenTiles = {.spaces = desktop_->tileSpaces.get(),
                          .tilePanelOf =
                              [spaces = desktop_->tileSpaces.get()](MacOSCompanionPanel& panel) {
                                return std::shared_ptr<FullscreenTilePanel>(spaces->tilePanelFor(panel));
                              },
                          .ownIdentity = FullscreenTileOwnIdentity::ofThisProcess()}};
  auto runtime = CompanionApplicationRuntime::compose(
      {.mainExecutor = options_.mainExecutor,
       .bundle = options_.bundle,
       .fileManager = options_.fileManager,
       .registryExecutor = options_.mainExecutor,
       .bindingStoreExecutor = bindingStoreThread_.get_executor(),
       .reportBindingFileProblem =
           [log = options_.log](const ThreadWindowBindingStoreFailure& failure) {
             if (log) log("companion binding file unusable: " + failure.describe());
           },
       .makeHostComposition =
           [shared, hostDesktop](CompanionPlacementPolicy placement, double frameTolerance) mutable {
             shared.placementPolicy = placement;
             shared.frameTolerance = frameTolerance;
             return std::make_shared<CompanionHostComposition>(std::move(shared), std::move(hostDesktop));
           },
       .closedWindowProofs = liveness_.proofs});
  if (!runtime) {
    if (options_.log) options_.log("unavailable: companionApplication (" + runtime.error().describe() + ")");
    return setService({runtime.error()});
  }
  buildOnRuntime(*runtime);
  setService({*runtime});
}

void CompanionApplicationLaunch::buildOnRuntime(const std::shared_ptr<CompanionApplicationRuntime>& runtime) {
  if (!options_.makeRequestFactory) return;
  onRuntime_.requestFactory = options_.makeRequestFactory(*runtime);
  onRuntime_.successor = std::make_shared<Successor>(*runtime, onRuntime_.requestFactory, *desktop_, *options_.blocking);
  installSuccessorHandler();
  buildEntryPoints(*runtime);
}

void CompanionApplicationLaunch::buildEntryPoints(const CompanionApplicationRuntime& runtime) {
  onRuntime_.entryDesktop = std::make_unique<EntryDesktop>(*desktop_, *options_.blocking);
  auto& entry = *onRuntime_.entryDesktop;
  onRuntime_.entryServices = std::make_shared<const CompanionEntryServices>(
      CompanionEntryServices::over(runtime, onRuntime_.requestFactory, entry.descriptorCapture));
  const auto& x11 = desktop_->x11;
  const auto lanes = blockingAccessibilityCallLanes(desktop_->accessibilityCalls);
  const auto ownProcess = static_cast<std::int32_t>(::getpid());
  // A fresh front-to-back order for each selection, the application's own windows never among them.
  auto selector = std::make_shared<const HomeCompanionWindowSelector>(
      std::make_shared<CGWindowOrderQuery>(options_.mainExecutor, lanes(), x11, *options_.clock),
      std::make_shared<ScreenDesktopTopologyProvider>(x11),
      std::make_shared<AXWindowStandardControlClassificationSource>(
          WindowClassificationDependencies{options_.mainExecutor, options_.mainExecutor, *desktop_->accessibility,
                                           entry.ownWindows, lanes(), ownProcess},
          *x11),
      HomeCompanionWindowBasicEligibilityPolicy{.ownedProcessID = ownProcess, .minimumTargetWidth = 320});
  onRuntime_.homeOpen = HomeCompanionOpenController::make(options_.mainExecutor, std::move(selector), *onRuntime_.entryServices);
}

void CompanionApplicationLaunch::attachSuccessorRelay(std::shared_ptr<CompanionSuccessorAttachmentRelay> relay) {
  onRuntime_.successorRelay = std::move(relay);
  installSuccessorHandler();
}

void CompanionApplicationLaunch::installSuccessorHandler() {
  if (!onRuntime_.successorRelay || !onRuntime_.successor) return;
  auto handler =
      std::make_shared<CompanionSuccessorAttachmentHandler>(options_.mainExecutor, onRuntime_.successor->coordinator());
  foundation::spawnTask(options_.mainExecutor,
                        onRuntime_.successorRelay->installHandler(CompanionSuccessorAttachmentHandler::installable(std::move(handler))),
                        "companion successor handler installation");
}

void CompanionApplicationLaunch::setService(CompanionApplicationService service) {
  service_ = std::move(service);
  for (const auto& observer : std::exchange(observers_, {})) observer(*service_);
}

boost::asio::awaitable<std::vector<CompanionApplicationShutdownItem>> CompanionApplicationLaunch::shutDown() {
  if (shutDownRequested_) co_return std::vector<CompanionApplicationShutdownItem>{};
  shutDownRequested_ = true;
  const auto* runtime = service_ ? service_->runtime() : nullptr;
  if (!runtime) co_return std::vector<CompanionApplicationShutdownItem>{};
  // Held: the launch may go while the closes run.
  const auto held = *runtime;
  auto items = co_await held->shutDown(*options_.clock, kCompanionShutdownDrainBudget);
  if (options_.log) {
    for (const auto& item : items) options_.log("companion shutdown: " + describeItem(item));
  }
  co_return items;
}

}  // namespace wayfern
