#pragma once
// A guide presentation over a real window observation controller fed by scripted sources, on the test's
// io_context and virtual clock, with a recording stand-in for the guide panel. The scripted settings
// window is window 812 of process 4410 on one 1920 x 1080 display; another application (500) is
// frontmost when the observation starts.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/home_settings/permission_guide/coordinator/permission_guide_presentation_coordinator.hpp"
#include "app/home_settings/permission_guide/presenting/permission_guide_presenting.hpp"
#include "app/windows/observation_controller/testing/controller_test_fixture.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern::testing {

// Stands in for the guide panel: admits each directive as the panel does (command order, layer,
// interaction) with a cursor of its own, and records what it was told:
//   "#0 visible (488, 174, 480, 96)", "#1 hidden targetMinimized", "close".
// A test can make the next directive fail as the panel's own checks would.
class RecordingPermissionGuidePresenter final : public PermissionGuidePresenting {
 public:
  explicit RecordingPermissionGuidePresenter(SurfaceID surfaceID) : cursor_{surfaceID, std::nullopt} {}

  std::expected<void, PermissionGuidePresentationFailure> applyDirective(
      const PermissionGuideSurfaceDirective& directive) override {
    directives_.push_back(directive);
    auto admitted = admitPermissionGuideDirective(cursor_, directive);
    if (!admitted) {
      log_.push_back("refused " + describe(directive));
      return std::unexpected(std::move(admitted).error());
    }
    if (nextFailure_) {
      log_.push_back("failed " + describe(directive));
      return std::unexpected(*std::exchange(nextFailure_, std::nullopt));
    }
    cursor_ = std::move(*admitted);
    log_.push_back(describe(directive));
    return {};
  }

  void closePanel() override { log_.push_back("close"); }

  void failNextDirective(PermissionGuidePresentationFailure failure) { nextFailure_ = std::move(failure); }
  const std::vector<std::string>& log() const { return log_; }
  const std::vector<PermissionGuideSurfaceDirective>& directives() const { return directives_; }

  static std::string describe(const PermissionGuideSurfaceDirective& directive) {
    const auto& frame = directive.layout.frame.rawValue;
    if (const auto* hidden = std::get_if<SurfaceVisibility::hidden>(&directive.visibility.value)) {
      return fmt::format("#{} hidden {}", directive.commandID.sequence, foundation::caseName(hidden->reason));
    }
    return fmt::format("#{} visible ({}, {}, {}, {})", directive.commandID.sequence, frame.x, frame.y, frame.width,
                       frame.height);
  }

 private:
  SurfaceCommandCursor cursor_;
  std::optional<PermissionGuidePresentationFailure> nextFailure_;
  std::vector<std::string> log_;
  std::vector<PermissionGuideSurfaceDirective> directives_;
};

class PermissionGuideCoordinatorFixture : public ControllerTestFixture {
 protected:
  using Completion = PermissionGuidePresentationCompletion;
  using CoordinatorFailure = PermissionGuidePresentationCoordinatorFailure;
  using Source = WindowEvidenceSource;
  using Log = std::vector<std::string>;

  void SetUp() override { beginPresentation(); }

  void TearDown() override {
    coordinator.reset();
    ControllerTestFixture::TearDown();
  }

  // A fresh request, surface, panel, controller and coordinator, with application 500 frontmost again.
  void beginPresentation() {
    if (coordinator && !coordinator->isFinished()) coordinator->finish(Completion::applicationTerminated{});
    io.poll();
    activation->setFrontmost(kFrontmost);
    requestID = PermissionGuideRequestID::random();
    surfaceID = SurfaceID::random();
    surface = std::make_shared<PermissionGuideSurfaceModel>(surfaceID);
    presenter = std::make_shared<RecordingPermissionGuidePresenter>(surfaceID);
    completions.clear();
    makeController();
    coordinator = PermissionGuidePresentationCoordinator::make(
        io.get_executor(), requestID, controller, surface, PermissionGuideSnapshotPresentationPolicy{},
        *PermissionGuidePlacementPolicy::make(PermissionGuidePlacementConfiguration::guideValues()), presenter,
        [this](const PermissionGuideRequestID& id, const Completion& completion) {
          completions.emplace_back(id, completion);
        });
  }

  std::expected<void, CoordinatorFailure> start() {
    auto started = foundation::testing::futureOfAwaitable(io.get_executor(), coordinator->start());
    io.poll();
    if (!foundation::test_support::isReady(started)) {
      ADD_FAILURE() << "start did not end";
      return std::unexpected(CoordinatorFailure::observationEndedUnexpectedly{});
    }
    return started.get();
  }

  // The settings window as the window server reports it, in one batch.
  void report(std::vector<WindowObservedFact> facts, Source source = Source::windowServer) {
    std::vector<WindowObservation> observations;
    for (auto& fact : facts) observations.push_back(observationOf(kTarget, std::move(fact), evidenceOf(source)));
    auto event = WindowObservationEvent::observed{batchOf(std::move(observations))};
    (source == Source::accessibility ? accessibility : windowServer)->send(std::move(event));
    io.poll();
  }
  // Live, on screen, on a stable desktop, at the frame.
  void showWindowAt(double x, double y, double width = 780, double height = 640) {
    report({WindowObservedFact::lifecycle{WindowLifecycle::live},
            WindowObservedFact::spacePhase{DesktopSpacePhase::stable},
            WindowObservedFact::visibility{WindowVisibility::orderedOnScreen},
            WindowObservedFact::geometry{geometryAt(x, y, width, height)}});
  }
  void activate(std::int32_t processID) {
    activation->activate(processID);
    io.poll();
  }
  void activateSettings() { activate(kTarget.processID); }

  // What the completion handler heard, in order.
  std::vector<std::pair<PermissionGuideRequestID, Completion>> completions;
  PermissionGuideRequestID requestID;
  SurfaceID surfaceID;
  std::shared_ptr<PermissionGuideSurfaceModel> surface;
  std::shared_ptr<RecordingPermissionGuidePresenter> presenter;
  std::shared_ptr<PermissionGuidePresentationCoordinator> coordinator;
};

}  // namespace wayfern::testing
