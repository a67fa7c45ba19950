#include "app/shell/composition/mascot_presentation/mascot_presentation_launch.hpp"

#include <utility>

#include <unistd.h>

#include "app/owned_windows/owned_window_registry.hpp"
#include "app/companion/panels/mascot_overlay/macos_mascot_overlay_presenter.hpp"
#include "app/companion/panels/mascot_overlay/mascot_overlay_figure_views.hpp"
#include "app/companion/panels/mascot_overlay/mascot_owned_window_classification_source.hpp"
#include "app/windows/desktop_topology/screen_desktop_topology_provider.hpp"
#include "app/windows/observation_factory/mac_os_window_observation_controller_factory.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "platform/desktop/gtk/gtk_own_windows.hpp"
#include "platform/main_loop/main_context.hpp"

namespace wayfern {

namespace {

// How often the window observations read a moving window: the figure's cadence.
constexpr auto kObservationInterval = std::chrono::milliseconds(50);
// The window server's records are read as the desktop announces a change; this is the fallback.
constexpr auto kWindowServerFallbackInterval = std::chrono::seconds(1);

}  // namespace

// What the mascot reads, opened once; it outlives the coordinator.
struct MascotPresentationLaunch::Desktop {
  std::shared_ptr<platform::X11Desktop> x11;
  std::unique_ptr<platform::AtspiAccessibilityClient> accessibility;
  platform::GtkOwnWindows ownWindows;
  OwnedWindowRegistry registry;
  // The accessibility calls wait on other applications, up to their deadline each: threads of their own,
  // so that a slow application holds none of the application's other blocking work. They end before the
  // client they use goes.
  foundation::BlockingExecutor accessibilityCalls{2};
};

// Keeps the person's wish and hands it to the presenter on the main context, once there is one.
class MascotPresentationLaunch::UserVisibility final : public MascotOverlayUserVisibility,
                                                       public std::enable_shared_from_this<UserVisibility> {
 public:
  void setUserVisible(bool isUserVisible) override {
    platform::runOnMainContext([weak = weak_from_this(), isUserVisible] {
      if (auto self = weak.lock()) self->apply(isUserVisible);
    });
  }
  void apply(bool isUserVisible) {
    isUserVisible_ = isUserVisible;
    if (presenter_) presenter_->setUserVisible(isUserVisible);
  }
  void attach(std::shared_ptr<MascotOverlayPresenting> presenter) {
    presenter_ = std::move(presenter);
    presenter_->setUserVisible(isUserVisible_);
  }

 private:
  bool isUserVisible_ = true;
  std::shared_ptr<MascotOverlayPresenting> presenter_;
};

std::shared_ptr<MascotPresentationLaunch> MascotPresentationLaunch::create(Options options) {
  return std::make_shared<MascotPresentationLaunch>(ConstructionToken{}, std::move(options));
}

MascotPresentationLaunch::MascotPresentationLaunch(ConstructionToken, Options options)
    : options_(std::move(options)), userVisibility_(std::make_shared<UserVisibility>()) {}

MascotPresentationLaunch::~MascotPresentationLaunch() { stop(); }

std::shared_ptr<MascotOverlayUserVisibility> MascotPresentationLaunch::userVisibility() const {
  return userVisibility_;
}

double MascotPresentationLaunch::topLeftReferenceMaxY() const {
  if (!topology_) return 0.0;
  const auto current = topology_->currentTopology();
  return current ? current->coordinateSystem.topLeftReferenceMaxY : 0.0;
}

void MascotPresentationLaunch::start() {
  if (startRequested_) return;
  startRequested_ = true;
  if (const auto* failure = std::get_if<MascotAppearanceCompositionFailure>(&options_.appearance)) {
    return setState(
        MascotPresentationLaunchState::failedToCompose{MascotTargetCompositionFailure::appearance{*failure}},
        "unavailable: mascotPresentation (the appearances: " + failure->describe() + ")");
  }
  if (options_.desktop.displayName.empty()) {
    return setState(MascotPresentationLaunchState::desktopUnavailable{"no X11 display"},
                    "unavailable: mascotPresentation (no X11 display)");
  }
  foundation::spawnTask(options_.mainExecutor, open(weak_from_this(), options_), "mascot desktop opening");
}

void MascotPresentationLaunch::stop() {
  if (stopped_) return;
  stopped_ = true;
  if (coordinator_) coordinator_->stop();
}

boost::asio::awaitable<void> MascotPresentationLaunch::open(std::weak_ptr<MascotPresentationLaunch> weak,
                                                            Options options) {
  auto opening = options.blocking->run(
      [options]() mutable { return openAccessibleDesktop(std::move(options.desktop), options.sessionBusAddress); });
  auto opened = co_await std::move(opening);
  if (auto self = weak.lock()) self->compose(std::move(opened));
}

void MascotPresentationLaunch::compose(AccessibleDesktop opened) {
  if (stopped_) return;
  if (!opened.desktop || !opened.accessibility) {
    const std::string reason = !opened.desktop ? opened.desktop.error().describe() : opened.accessibility.error();
    return setState(MascotPresentationLaunchState::desktopUnavailable{reason},
                    "unavailable: mascotPresentation (" + reason + ")");
  }
  desktop_ = std::make_unique<Desktop>();
  desktop_->x11 = std::move(*opened.desktop);
  desktop_->accessibility = std::move(*opened.accessibility);
  auto topology = std::make_shared<ScreenDesktopTopologyProvider>(desktop_->x11);
  topology_ = topology;
  const auto& x11 = desktop_->x11;
  auto factory = MacOSWindowObservationControllerFactory::make(
      {options_.mainExecutor, *options_.clock, *options_.blocking, topology, *desktop_->accessibility,
       blockingAccessibilityCallLanes(desktop_->accessibilityCalls), x11, x11, x11, x11, x11},
      kObservationInterval, kWindowServerFallbackInterval, kObservationInterval);
  if (!factory) {
    return setState(MascotPresentationLaunchState::failedToCompose{MascotTargetCompositionFailure::observationFactory{
                        factory.error()}},
                    "unavailable: mascotPresentation (the window observation sources are refused)");
  }
  auto appearance = std::get<std::shared_ptr<MascotAppearanceModel>>(options_.appearance);
  auto ownedWindows = std::make_shared<MacOSMascotOwnedWindowClassificationSource>(::getpid(), desktop_->registry,
                                                                                   desktop_->ownWindows);
  std::shared_ptr<MacOSMascotOverlayPresenter> presenter;
  auto composed = composeMascotPresentation(
      {options_.mainExecutor, *options_.clock, x11, *desktop_->accessibility,
       blockingAccessibilityCallLanes(desktop_->accessibilityCalls), desktop_->ownWindows, topology, *factory},
      {.appearance = appearance,
       .makeOverlayPresenter =
           [&](SurfaceID surfaceID, double shadowPadding) {
             presenter = std::make_shared<MacOSMascotOverlayPresenter>(MascotOverlayPresenterConfiguration{
                 .surfaceID = std::move(surfaceID),
                 .shadowPadding = shadowPadding,
                 .makeRootView = mascotOverlayFigureViews(appearance, options_.imagesDirectory),
                 .topLeftReferenceMaxY =
                     [topology] {
                       const auto current = topology->currentTopology();
                       return current ? current->coordinateSystem.topLeftReferenceMaxY : 0.0;
                     },
                 .registry = &desktop_->registry});
             return presenter;
           },
       .ownedWindows = ownedWindows,
       .accessibilityAuthorization = options_.accessibilityAuthorization});
  if (!composed) {
    return setState(MascotPresentationLaunchState::failedToCompose{composed.error()},
                    "unavailable: mascotPresentation (an invalid layout constant)");
  }
  coordinator_ = *composed;
  presenter->setInteractionHandler(options_.interactions);
  if (options_.hideMenuTitle) presenter->setContextMenuTitleProvider(options_.hideMenuTitle);
  userVisibility_->attach(presenter);
  if (auto started = coordinator_->start(); !started) {
    return setState(MascotPresentationLaunchState::failedToStart{started.error()},
                    "mascot presentation refused to start");
  }
  setState(MascotPresentationLaunchState::started{}, std::nullopt);
}

void MascotPresentationLaunch::setState(MascotPresentationLaunchState state, std::optional<std::string> line) {
  state_ = std::move(state);
  if (line && options_.log) options_.log(*line);
  for (auto& observer : std::exchange(settledObservers_, {})) observer();
}

void MascotPresentationLaunch::whenSettled(std::function<void()> observer) {
  if (std::holds_alternative<MascotPresentationLaunchState::notStarted>(state_.value)) {
    settledObservers_.push_back(std::move(observer));
    return;
  }
  observer();
}

}  // namespace wayfern
