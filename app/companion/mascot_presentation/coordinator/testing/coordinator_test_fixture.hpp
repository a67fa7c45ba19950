#pragma once
// The presentation coordinator among its real collaborators on a test's io_context and virtual clock:
// the surface model, real resolution controllers over scripted resolvers (one per controller, a fresh
// pair for every recovery restart), real window observation controllers over scripted sources, the
// recording presenter and an arranged single-display desktop.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <memory>
#include <vector>

#include "app/companion/mascot_overlay/presenting/testing/mascot_presentation_test_values.hpp"
#include "app/companion/mascot_overlay/presenting/testing/recording_mascot_overlay_presenter.hpp"
#include "app/companion/mascot_presentation/coordinator/mascot_presentation_coordinator.hpp"
#include "app/companion/mascot_target_resolution/resolver/testing/scripted_mascot_target_resolver.hpp"
#include "app/companion/mascot_presentation/coordinator/testing/scripted_overlay_desktop.hpp"
#include "app/companion/mascot_presentation/coordinator/testing/scripted_window_observations.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace wayfern::testing {

class CoordinatorTestFixture : public ::testing::Test {
 protected:
  static constexpr WindowIdentity kWindow{812, 4410};
  static constexpr WindowIdentity kOtherWindow{813, 4411};
  static constexpr std::int32_t kOwnProcess = 77;

  using State = MascotTargetResolutionState;
  using Event = MascotTargetResolutionEvent;
  using Coordinator = MascotPresentationCoordinator;
  using Failure = MascotPresentationCoordinatorFailure;
  using Issue = MascotPresentationRecoveryIssue;
  using RecoveryState = MascotPresentationRecoveryState;
  using Lifecycle = MascotPresentationCoordinatorLifecycle;
  using Phase = MascotPresentationPhase;

  void TearDown() override {
    if (coordinator) coordinator->stop();
    io.poll();
    coordinator.reset();
    io.poll();
  }

  // Builds the coordinator over a first controller; `automatic` recovery unless told otherwise.
  void build(bool automaticRecovery = true) {
    MascotPresentationRecovery recovery = MascotPresentationRecovery::disabled{};
    if (automaticRecovery) {
      recovery =
          MascotPresentationRecovery::automatic{[this] { return makeResolution(); }, [this] { return authorization; }};
    }
    Coordinator::Collaborators collaborators{
        surface,
        appearance,
        observations,
        desktop,
        MascotOverlayLayoutPolicy{*MascotOverlayLayoutConfiguration::create(kMascotOverlayApplicationLayoutDimensions)},
        presenter,
        windowOrder,
        desktop,
        MascotOverlayOcclusionPolicy(0, kOwnProcess,
                                     {std::make_shared<NoOwnedWindows>(kOwnProcess), classifications, clock}),
        MascotOverlayOcclusionCadence{std::chrono::milliseconds(50)},
        std::move(recovery),
        MascotSnapshotPresentationPolicy{},
        MascotConditionalVisibilityPolicy{}};
    coordinator = Coordinator::make(io.get_executor(), clock, std::move(collaborators), makeResolution());
  }

  std::shared_ptr<MascotTargetResolutionController> makeResolution() {
    resolvers.push_back(std::make_shared<ScriptedMascotTargetResolver>());
    resolutionMadeAt.push_back(clock.now());
    if (failingResolverStarts > 0) {
      --failingResolverStarts;
      resolvers.back()->failStart(MascotTargetResolutionFailure::alreadyStarted{});
    }
    controllers.push_back(MascotTargetResolutionController::make(io.get_executor(), resolvers.back()));
    return controllers.back();
  }

  // Builds and starts the coordinator, which then awaits its first state.
  void start(bool automaticRecovery = true) {
    build(automaticRecovery);
    ASSERT_TRUE(coordinator->start().has_value());
    io.poll();
  }

  // The current resolver reports `event`; everything it leads to runs.
  void report(Event event) {
    ASSERT_TRUE(resolvers.back()->streamHandedOut()) << "the current resolver is not started";
    resolvers.back()->send(std::move(event));
    io.poll();
  }

  MascotTargetEvaluationContext evaluation(const MascotSelectionID& selection, std::uint64_t sequence) const {
    return stamps.evaluation(selection, sequence);
  }
  MascotResolvedWindowTarget resolvedTarget(const MascotTargetEvaluationContext& evaluation,
                                            WindowIdentity identity = kWindow) const {
    return {evaluation, identity, MascotTargetApplicationBasis::workspace{identity.processID},
            WindowEvidenceBundle(evidenceOf(WindowEvidenceSource::windowServer)),
            // A group of the window alone, so a window that goes full screen lays out on its own frame.
            MascotFullscreenWindowFrameResolution::resolved{
                {globalRect(0, 0, 1920, 1080), {identity}, {}, evidenceOf(WindowEvidenceSource::windowServer)}},
            std::nullopt};
  }

  // A new selection evaluated and resolved to `identity`: one observation opens for it.
  MascotTargetEvaluationContext resolveNewSelection(std::uint64_t sequence, WindowIdentity identity = kWindow) {
    const MascotTargetEvaluationContext evaluated = evaluation(stamps.selection(sequence), sequence);
    report(Event::evaluating{evaluated});
    report(Event::resolved{resolvedTarget(evaluated, identity)});
    return evaluated;
  }
  // The window observed last sends a snapshot with these facts.
  void observe(const ObservedWindowFacts& facts = {}) {
    observations->latest().sendFacts(facts);
    io.poll();
  }

  void advance(foundation::Clock::Duration by) {
    clock.advance(by, [this] { io.poll(); });
  }

  std::vector<MascotOverlayDirective> applied() const { return presenter->appliedDirectives(); }
  bool shown() const { return presenter->displayed().has_value(); }
  std::optional<SurfaceHiddenReason> lastHiddenReason() const {
    const auto directives = applied();
    if (directives.empty()) return std::nullopt;
    const auto* hidden = std::get_if<SurfaceVisibility::hidden>(&directives.back().visibility.value);
    return hidden ? std::optional<SurfaceHiddenReason>(hidden->reason) : std::nullopt;
  }

  boost::asio::io_context io;
  foundation::VirtualClock clock;
  foundation::test_support::PollGuard guard{io.get_executor()};
  MascotStamps stamps;
  SystemPermissionAuthorization authorization = SystemPermissionAuthorization::granted;
  std::shared_ptr<MascotSurfaceModel> surface = std::make_shared<MascotSurfaceModel>(SurfaceID::random());
  std::shared_ptr<RecordingMascotOverlayPresenter> presenter =
      std::make_shared<RecordingMascotOverlayPresenter>(surface->surfaceID());
  std::shared_ptr<MascotAppearanceModel> appearance = std::make_shared<MascotAppearanceModel>(
      MascotAppearanceDescriptor{*MascotAppearanceID::make("sprout"), std::nullopt});
  std::shared_ptr<ScriptedWindowObservationFactory> observations =
      std::make_shared<ScriptedWindowObservationFactory>(io.get_executor(), clock);
  std::shared_ptr<SingleDisplayDesktop> desktop = std::make_shared<SingleDisplayDesktop>();
  std::shared_ptr<ArrangedWindowOrder> windowOrder = std::make_shared<ArrangedWindowOrder>();
  std::shared_ptr<ArrangedOcclusionClassifications> classifications =
      std::make_shared<ArrangedOcclusionClassifications>();
  std::vector<std::shared_ptr<ScriptedMascotTargetResolver>> resolvers;
  std::vector<std::shared_ptr<MascotTargetResolutionController>> controllers;
  std::vector<foundation::Clock::TimePoint> resolutionMadeAt;
  // The next resolvers made fail to start, one each.
  int failingResolverStarts = 0;
  std::shared_ptr<Coordinator> coordinator;
};

}  // namespace wayfern::testing
