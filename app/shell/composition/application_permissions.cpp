#include "app/shell/composition/application_permissions.hpp"

#include <gtk/gtk.h>

#include <chrono>
#include <utility>

#include "app/home/widgets/home_window_text.hpp"
#include "app/home_settings/permission_guide/application/system_permission_guide_application_service.hpp"
#include "app/home_settings/permission_guide/panel/permission_guide_panels.hpp"
#include "app/shell/composition/mascot_presentation/accessible_desktop_opening.hpp"
#include "app/windows/accessibility_source/accessibility_call_lane.hpp"
#include "app/windows/desktop_topology/screen_desktop_topology_provider.hpp"
#include "app/windows/observation_factory/mac_os_window_observation_controller_factory.hpp"
#include "app/windows/on_screen_order/cg_window_order_query.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/contract/contract_violation.hpp"
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/desktop/permissions/frontmost_application.hpp"
#include "platform/desktop/permissions/x11_screen_capture_access.hpp"

namespace wayfern {

namespace {

// How often the guide's observation looks at the settings window: its moves are followed within this.
constexpr auto kGeometryCoalescing = std::chrono::milliseconds(50);
// The fallback for what the desktop's change signals do not announce.
constexpr auto kWindowServerPolling = std::chrono::seconds(1);
constexpr auto kSemanticSampling = std::chrono::milliseconds(50);

// The guide's text colours for the theme GTK uses now.
PermissionGuideViewAppearance currentGuideAppearance() {
  gboolean dark = FALSE;
  if (GtkSettings* settings = gtk_settings_get_default()) {
    g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
  }
  if (dark) return {false, {0.96, 0.96, 0.97, 1}, {0.68, 0.68, 0.72, 1}};
  return {true, {0.11, 0.11, 0.13, 1}, {0.42, 0.42, 0.46, 1}};
}

// The guidance arrow pointing up at the settings window's list, in its 23 by 28 frame.
GtkWidget* guideUpArrow() {
  GtkWidget* arrow = gtk_image_new_from_icon_name("go-up-symbolic");
  gtk_image_set_pixel_size(GTK_IMAGE(arrow), 23);
  gtk_widget_set_size_request(arrow, 23, 28);
  gtk_accessible_update_state(GTK_ACCESSIBLE(arrow), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  return arrow;
}

}  // namespace

struct ApplicationPermissions::Opened {
  std::expected<std::shared_ptr<platform::X11Desktop>, platform::X11DesktopFailure> desktop;
  std::unique_ptr<platform::ScreenCaptureAccess> capture;
  std::expected<std::unique_ptr<platform::AtspiAccessibilityClient>, std::string> accessibility;
};

struct ApplicationPermissions::Desktop {
  std::shared_ptr<platform::X11Desktop> x11;
  std::unique_ptr<platform::AtspiAccessibilityClient> accessibility;
  // The guide's accessibility calls run on threads of their own: letting go of the observation queues
  // the end of its registrations there, and the pool runs them all before the client they use goes.
  foundation::BlockingExecutor accessibilityCalls{2};
  std::shared_ptr<ScreenDesktopTopologyProvider> topology;
  std::shared_ptr<MacOSWindowObservationControllerFactory> observation;
};

std::shared_ptr<ApplicationPermissions> ApplicationPermissions::create(Options options) {
  return std::make_shared<ApplicationPermissions>(ConstructionToken{}, std::move(options));
}

ApplicationPermissions::ApplicationPermissions(ConstructionToken, Options options)
    : options_(std::move(options)),
      bus_(options_.accessibilityStatusBusAddress.empty() ? options_.sessionBusAddress
                                                          : options_.accessibilityStatusBusAddress),
      settings_(options_.settingsDesktopFileID, options_.settingsLaunchEnvironment),
      provider_(bus_, capture_, settings_),
      store_(*this, {.promptForAccessibilityTrust = [this] { promptForAccessibilityTrust(); },
                     .promptForScreenCaptureAccess = [this] { promptForScreenCaptureAccess(); }}) {
  if (!options_.clock || !options_.blocking) foundation::contractViolation("ApplicationPermissions needs its clock and blocking executor");
  composeRequests();
  // The bus answers after the start and changes when someone turns accessibility on or off.
  busObserver_ = bus_.addChangeObserver([this] { store_.refreshSystemPermissionSnapshot(read()); });
  // However it was learnt, a granted permission ends the guide that asks for it.
  stateObserver_ = store_.addPermissionObserver([this] {
    if (guide_) guide_->dismissIfGranted(store_.permissionState().snapshot);
  });
}

ApplicationPermissions::~ApplicationPermissions() {
  store_.removePermissionObserver(stateObserver_);
  bus_.removeChangeObserver(busObserver_);
  requests_.reset();
  endGuide();
  guide_.reset();
  desktop_.reset();
}

void ApplicationPermissions::endGuide() {
  if (guide_) guide_->dismissGuide(PermissionGuidePresentationCompletion::applicationTerminated{});
}

SystemPermissionSnapshot ApplicationPermissions::read() { return provider_.currentSnapshot(); }

void ApplicationPermissions::promptForAccessibilityTrust() { requests_->promptForAccessibilityTrust(); }

void ApplicationPermissions::promptForScreenCaptureAccess() { requests_->promptForScreenCaptureAccess(); }

void ApplicationPermissions::composeRequests() {
  requests_.emplace(SystemPermissionRequests::Dependencies{
      .provider = &provider_,
      .guide = guide_,
      .applicationURI = options_.applicationURI,
      .settingsPresentation = options_.settingsPresentation,
      .publishSnapshot = [this](SystemPermissionSnapshot snapshot) { store_.refreshSystemPermissionSnapshot(snapshot); },
      .storeRequestFailure =
          [this](std::optional<SystemPermissionRequestFailure> failure) {
            store_.storeSystemPermissionRequestFailure(failure);
          },
      .logEvent = options_.logEvent});
}

void ApplicationPermissions::start() {
  if (startRequested_) return;
  startRequested_ = true;
  if (options_.desktop.displayName.empty()) {
    guideUnavailable("no X11 display");
    return;
  }
  foundation::spawnTask(options_.mainExecutor, open(weak_from_this(), options_), "permission desktop opening");
}

boost::asio::awaitable<void> ApplicationPermissions::open(std::weak_ptr<ApplicationPermissions> weak, Options options) {
  auto opening = options.blocking->run([options]() mutable {
    const std::string displayName = options.desktop.displayName;
    auto desktop = openAccessibleDesktop(std::move(options.desktop), options.sessionBusAddress);
    return Opened{std::move(desktop.desktop), std::make_unique<platform::X11ScreenCaptureAccess>(displayName),
                  std::move(desktop.accessibility)};
  });
  auto opened = co_await std::move(opening);
  if (auto self = weak.lock()) self->composeGuide(std::move(opened));
}

void ApplicationPermissions::composeGuide(Opened opened) {
  started_ = true;
  capture_.opened = std::move(opened.capture);
  // Capture may have become possible with the display: the state learns it now.
  store_.refreshSystemPermissionSnapshot(read());
  if (!opened.desktop) return guideUnavailable(opened.desktop.error().describe());
  if (!opened.accessibility) return guideUnavailable(opened.accessibility.error());
  auto desktop = std::make_unique<Desktop>();
  desktop->x11 = std::move(*opened.desktop);
  desktop->accessibility = std::move(*opened.accessibility);
  desktop->topology = std::make_shared<ScreenDesktopTopologyProvider>(desktop->x11);
  auto observation = MacOSWindowObservationControllerFactory::make(
      {options_.mainExecutor, *options_.clock, *options_.blocking, desktop->topology, *desktop->accessibility,
       blockingAccessibilityCallLanes(desktop->accessibilityCalls), desktop->x11, desktop->x11, desktop->x11, desktop->x11,
       desktop->x11},
      kGeometryCoalescing, kWindowServerPolling, kSemanticSampling);
  SystemPermissionGuideApplication::ObservationFactory factory =
      observation ? SystemPermissionGuideApplication::ObservationFactory(*observation)
                  : std::unexpected(observation.error());
  if (observation) desktop->observation = *observation;
  auto panels = std::make_shared<PermissionGuidePanels>(PermissionGuidePanelEnvironment{
      .settingsExecutor = options_.settingsExecutor,
      .appearance = currentGuideAppearance,
      .text = [language = options_.language](std::string_view key) {
        return homeWindowText(key, language ? language() : WayfernLanguage::english);
      },
      .makeUpArrow = guideUpArrow,
      .topLeftReferenceMaxY = [topology = desktop->topology] {
        const auto current = topology->currentTopology();
        return current ? current->coordinateSystem.topLeftReferenceMaxY : 0.0;
      }});
  auto service = SystemPermissionGuideApplicationService::make(
      {.mainExecutor = options_.mainExecutor,
       .windowOrder = std::make_shared<CGWindowOrderQuery>(options_.mainExecutor,
                                                         blockingAccessibilityCallLanes(desktop->accessibilityCalls)(),
                                                         desktop->x11, *options_.clock),
       .frontmostApplication = std::make_shared<platform::DesktopFrontmostApplication>(*desktop->x11, *desktop->x11, settings_),
       .reads = blockingAccessibilityCallLanes(desktop->accessibilityCalls)(),
       .settingsBundleIdentifier = settings_.bundleIdentifier(),
       .clock = options_.clock,
       .workspace = desktop->x11.get()},
      std::move(factory), std::move(panels));
  // Kept even when the guide is refused: its pool of accessibility calls ends with this object, where
  // waiting for them is allowed, not here on the main thread.
  desktop_ = std::move(desktop);
  if (const auto* failed = std::get_if<SystemPermissionGuideApplicationService::unavailable>(&service.value)) {
    using Failure = SystemPermissionGuideApplicationFailure;
    return guideUnavailable(std::holds_alternative<Failure::resolverConfiguration>(failed->failure.value)
                                ? "the settings window resolver's configuration is refused"
                                : "the guide panel's placement configuration is refused");
  }
  guide_ = service.application();
  composeRequests();
}

void ApplicationPermissions::guideUnavailable(const std::string& reason) {
  started_ = true;
  if (options_.log) options_.log("unavailable: systemPermissionGuide (" + reason + ")");
}

}  // namespace wayfern
