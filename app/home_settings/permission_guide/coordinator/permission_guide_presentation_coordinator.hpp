#pragma once
// PermissionGuidePresentationCoordinator: one presentation of the permission guide beside one settings
// window. It starts the window's observation controller, turns every controller event through the
// snapshot policy and the placement policy into the surface model's numbered directives, hands each to
// the guide panel's presenter, and ends exactly once, telling its completion handler how it ended.
//
// Main context only: `start` runs there, the event loop is a task there holding the coordinator weakly
// (so it ends at the next event once the owner drops the coordinator), and the completion handler is
// called there. Events are handled one at a time in stream order; none is handled after `finish`.
//
//   auto coordinator = PermissionGuidePresentationCoordinator::make(main, request, controller, surface,
//                                                                   snapshotPolicy, placement, presenter, done);
//   if (auto started = co_await coordinator->start(); !started && !coordinator->isFinished())
//     coordinator->finish(PermissionGuidePresentationCompletion::failed{started.error()});
//   ...
//   coordinator->finish(PermissionGuidePresentationCompletion::userDismissed{});
#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/home_settings/permission_guide/coordinator/permission_guide_presentation_completion.hpp"
#include "app/home_settings/permission_guide/placement/permission_guide_placement_policy.hpp"
#include "app/home_settings/permission_guide/policy/permission_guide_snapshot_presentation_policy.hpp"
#include "app/home_settings/permission_guide/presenting/permission_guide_presenting.hpp"
#include "app/home_settings/permission_guide_request/permission_guide_request_id.hpp"
#include "app/home_settings/permission_guide/surface/permission_guide_surface_model.hpp"
#include "app/windows/observation_controller/window_observation_controller.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {

class PermissionGuidePresentationCoordinator
    : public std::enable_shared_from_this<PermissionGuidePresentationCoordinator> {
 public:
  using Failure = PermissionGuidePresentationCoordinatorFailure;
  using Completion = PermissionGuidePresentationCompletion;
  // Called once, on the main context, with the coordinator's request.
  using CompletionHandler = std::function<void(const PermissionGuideRequestID&, const Completion&)>;

  // `surface` is this coordinator's own and `presenter` shows the same surface.
  static std::shared_ptr<PermissionGuidePresentationCoordinator> make(
      boost::asio::any_io_executor mainExecutor, PermissionGuideRequestID requestID,
      std::shared_ptr<WindowObservationController> controller, std::shared_ptr<PermissionGuideSurfaceModel> surface,
      PermissionGuideSnapshotPresentationPolicy snapshotPolicy, PermissionGuidePlacementPolicy placementPolicy,
      std::shared_ptr<PermissionGuidePresenting> presenter, CompletionHandler completionHandler);
  PermissionGuidePresentationCoordinator(const PermissionGuidePresentationCoordinator&) = delete;
  PermissionGuidePresentationCoordinator& operator=(const PermissionGuidePresentationCoordinator&) = delete;

  // Targets the surface at the window's initial snapshot and starts the controller and the event loop.
  // A failed start calls no completion handler; the caller decides (and calls `finish`). Only once.
  boost::asio::awaitable<std::expected<void, Failure>> start();
  // Ends the presentation: stops the observation, hides and closes the panel, ends (or, for `failed`,
  // fails) the surface's request and calls the completion handler. Every call after the first does
  // nothing; errors of the clean-up are dropped.
  void finish(Completion completion);

  const PermissionGuideRequestID& requestID() const { return requestID_; }
  bool isRunning() const { return isRunning_; }
  bool isFinished() const { return isFinished_; }
  bool isTargetApplicationActive() const { return isTargetApplicationActive_; }
  // The last snapshot the surface accepted.
  const std::optional<WindowSnapshot>& latestSnapshot() const { return latestSnapshot_; }

 private:
  PermissionGuidePresentationCoordinator(boost::asio::any_io_executor mainExecutor, PermissionGuideRequestID requestID,
                                         std::shared_ptr<WindowObservationController> controller,
                                         std::shared_ptr<PermissionGuideSurfaceModel> surface,
                                         PermissionGuideSnapshotPresentationPolicy snapshotPolicy,
                                         PermissionGuidePlacementPolicy placementPolicy,
                                         std::shared_ptr<PermissionGuidePresenting> presenter,
                                         CompletionHandler completionHandler);

  static boost::asio::awaitable<std::expected<void, Failure>> startOnMain(
      std::shared_ptr<PermissionGuidePresentationCoordinator> self);
  static boost::asio::awaitable<void> runEventLoop(std::weak_ptr<PermissionGuidePresentationCoordinator> weak,
                                                   WindowObservationEventStream events);

  void handle(const WindowObservationControllerEvent& event);
  void evaluateLatestSnapshot();
  void evaluate(const WindowSnapshot& snapshot);
  void presentGuide(const WindowGeometry& geometry);
  void hideGuide(SurfaceHiddenReason reason);
  void apply(const PermissionGuideSurfaceDirective& directive);
  void hideForCompletion(SurfaceHiddenReason reason);
  void recordFailure(const Failure& failure);

  const boost::asio::any_io_executor executor_;
  const PermissionGuideRequestID requestID_;
  const std::shared_ptr<WindowObservationController> controller_;
  const std::shared_ptr<PermissionGuideSurfaceModel> surface_;
  const PermissionGuideSnapshotPresentationPolicy snapshotPolicy_;
  const PermissionGuidePlacementPolicy placementPolicy_;
  const std::shared_ptr<PermissionGuidePresenting> presenter_;
  CompletionHandler completionHandler_;
  std::optional<foundation::OwnedTask<void>> observationTask_;
  std::optional<WindowSnapshot> latestSnapshot_;
  bool isTargetApplicationActive_ = false;
  bool isRunning_ = false;
  bool isFinished_ = false;
};

}  // namespace wayfern
