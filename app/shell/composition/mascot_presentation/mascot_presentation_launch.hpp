#pragma once
// The mascot's presentation as the application runs it. The display and the accessibility bus are
// reached only once the application has launched: `start` opens them on the blocking executor (both wait
// on their servers), composes the mascot layer over them on the main context and starts its coordinator;
// `stop`, at termination, ends it. The launch state tells how far that went, and the log says why it
// stopped short.
//
// The person's visibility preference reaches the overlay presenter through `userVisibility()`, from the
// preference model's executor, before and after the presenter exists. A click on the figure and its
// context menu's "Hide Character" reach `interactions`.
//
// GTK main context only (except `userVisibility()`, see there).
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/home_settings/mascot_preferences/overlay_visibility/mascot_overlay_user_visibility.hpp"
#include "app/companion/mascot_presentation/mascot_presentation_coordinator_failure.hpp"
#include "app/shell/composition/mascot_presentation/accessible_desktop_opening.hpp"
#include "app/shell/composition/mascot_presentation/mascot_presentation_composition.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/clock.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace wayfern {

class ScreenDesktopTopologyProvider;

// How far the mascot's presentation got at launch.
struct MascotPresentationLaunchState {
  OBSERVATION_CASE(failedToCompose, MascotTargetCompositionFailure failure;);
  OBSERVATION_CASE(failedToStart, MascotPresentationCoordinatorStartFailure failure;);
  // The display or the accessibility bus could not be opened (the reason).
  OBSERVATION_CASE(desktopUnavailable, std::string reason;);
  OBSERVATION_CASE(notStarted, );
  OBSERVATION_CASE(started, );
  OBSERVATION_CASES(MascotPresentationLaunchState, failedToCompose, failedToStart, desktopUnavailable, notStarted,
                    started);
};

class MascotPresentationLaunch final : public std::enable_shared_from_this<MascotPresentationLaunch> {
 public:
  struct Options {
    boost::asio::any_io_executor mainExecutor;  // the GTK main context's
    platform::X11DesktopOptions desktop;        // an empty display name: no mascot
    std::string sessionBusAddress;              // empty: this session's
    // The appearance the figure wears, or why the package has none.
    std::variant<std::shared_ptr<MascotAppearanceModel>, MascotAppearanceCompositionFailure> appearance;
    std::filesystem::path imagesDirectory;  // the package's figure images
    std::function<SystemPermissionAuthorization()> accessibilityAuthorization;
    std::function<void(MascotOverlayInteraction)> interactions;
    std::function<std::string()> hideMenuTitle;
    std::function<void(const std::string&)> log;
    foundation::Clock* clock = nullptr;                // outlives this object
    foundation::BlockingExecutor* blocking = nullptr;  // outlives this object
  };

  static std::shared_ptr<MascotPresentationLaunch> create(Options options);
  ~MascotPresentationLaunch();
  MascotPresentationLaunch(const MascotPresentationLaunch&) = delete;
  MascotPresentationLaunch& operator=(const MascotPresentationLaunch&) = delete;

  // Once; returns at once.
  void start();
  // Stops the coordinator if it runs; safe before the start ended and to repeat.
  void stop();

  const MascotPresentationLaunchState& state() const { return state_; }
  // Called once, on the main context, when the start has settled how far it got (at once when it has).
  void whenSettled(std::function<void()> observer);
  const std::shared_ptr<MascotPresentationCoordinator>& coordinator() const { return coordinator_; }
  // The primary display's maximum y in the desktop's coordinates; 0 until the desktop is open.
  double topLeftReferenceMaxY() const;
  // The switch the visibility preference model holds (weakly). Callable from any executor: the value is
  // applied on the main context.
  std::shared_ptr<MascotOverlayUserVisibility> userVisibility() const;

 private:
  struct Desktop;
  class UserVisibility;
  struct ConstructionToken {};

 public:
  MascotPresentationLaunch(ConstructionToken, Options options);

 private:
  static boost::asio::awaitable<void> open(std::weak_ptr<MascotPresentationLaunch> weak, Options options);
  void compose(AccessibleDesktop opened);
  void setState(MascotPresentationLaunchState state, std::optional<std::string> line);

  Options options_;
  MascotPresentationLaunchState state_ = MascotPresentationLaunchState::notStarted{};
  std::shared_ptr<UserVisibility> userVisibility_;
  std::unique_ptr<Desktop> desktop_;  // goes after the coordinator, which reads it
  std::shared_ptr<MascotPresentationCoordinator> coordinator_;
  std::shared_ptr<ScreenDesktopTopologyProvider> topology_;
  std::vector<std::function<void()>> settledObservers_;
  bool startRequested_ = false;
  bool stopped_ = false;
};

}  // namespace wayfern
