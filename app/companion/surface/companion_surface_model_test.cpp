#include "app/companion/surface/companion_surface_model.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/companion/model/gate/companion_attachment_execution_gate.hpp"
#include "app/companion/model/presentation/companion_directive_admission.hpp"

namespace wayfern {
namespace companion_surface_model_tests {

using State = CompanionSurfaceState;
using SurfaceError = CompanionSurfaceTransitionError;
using Field = CompanionSurfaceField;

const WindowIdentity kWindow{3301, 812};
const AppKitGlobalRect kFrame{{1200, 300, 438, 640}};
const AppKitGlobalRect kMovedFrame{{1250, 310, 438, 640}};

CompanionActivationContext contextFor(const SurfaceID& surfaceID, WindowIdentity window = kWindow) {
  return {{foundation::Uuid::random()}, surfaceID, window};
}

// A surface and one observation of the activation's window.
struct CompanionSurfaceFixture {
  SurfaceID surfaceID = SurfaceID::random();
  CompanionSurfaceModel model{surfaceID};
  CompanionActivationContext context = contextFor(surfaceID);
  WindowObservationID observation = WindowObservationID::random();

  WindowSnapshot snapshotAt(std::uint64_t revision, WindowIdentity window = kWindow) const {
    WindowSnapshot snapshot = WindowSnapshot::initial(observation, window);
    snapshot.revision = revision;
    snapshot.geometryRevision = {revision};
    return snapshot;
  }
  CompanionWindowTarget targetAt(std::uint64_t revision) const {
    return *CompanionWindowTarget::fromSnapshot(context, snapshotAt(revision));
  }
  void configure(std::uint64_t revision = 3) {
    ASSERT_TRUE(model.configureActivation(context, snapshotAt(revision)).has_value());
  }
  CompanionSurfaceDirective present(const AppKitGlobalRect& frame = kFrame) {
    auto directive = model.present(frame);
    EXPECT_TRUE(directive.has_value());
    return directive.value();  // throws, and fails the test, when refused
  }
  std::optional<CompanionSurfaceDirective> hide(SurfaceHiddenReason reason) {
    auto directive = model.hide(reason);
    EXPECT_TRUE(directive.has_value());
    return directive.value_or(std::nullopt);
  }
};

TEST(CompanionSurfaceModel, ConfiguringBindsTheSurfaceToTheActivationAndItsFirstSnapshot) {
  CompanionSurfaceFixture surface;
  EXPECT_EQ(surface.model.state(), State{State::inactive{}});
  surface.configure(3);
  EXPECT_EQ(surface.model.state(), State{State::bound{surface.targetAt(3)}});
  EXPECT_EQ(surface.model.activationContext(), surface.context);
  EXPECT_EQ(surface.model.snapshot(), surface.snapshotAt(3));
  EXPECT_FALSE(surface.model.directive());
}

TEST(CompanionSurfaceModel, ConfiguringRefusesAnotherWindowAndASecondActivationAndStoresNothing) {
  CompanionSurfaceFixture surface;
  const auto otherWindow = surface.model.configureActivation(surface.context, surface.snapshotAt(3, {3301, 813}));
  ASSERT_FALSE(otherWindow.has_value());
  const SurfaceError mismatch =
      SurfaceError::target{CompanionWindowTargetFailure::snapshotIdentityMismatch{kWindow, {3301, 813}}};
  EXPECT_EQ(otherWindow.error(), mismatch);
  EXPECT_EQ(surface.model.state(), State{State::inactive{}});
  EXPECT_FALSE(surface.model.activationContext());
  EXPECT_FALSE(surface.model.snapshot());

  surface.configure(3);
  surface.present();
  surface.hide(SurfaceHiddenReason::userClosed);
  const State before = surface.model.state();
  const CompanionActivationContext second = contextFor(surface.surfaceID);
  const auto again = surface.model.configureActivation(second, surface.snapshotAt(9));
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(), SurfaceError{SurfaceError::activationAlreadyConfigured{second}});
  EXPECT_EQ(surface.model.state(), before);
  EXPECT_EQ(surface.model.snapshot(), surface.snapshotAt(3));
}

TEST(CompanionSurfaceModel, DirectivesCarryConsecutiveCommandsAcrossDeactivation) {
  CompanionSurfaceFixture surface;
  surface.configure(3);
  const CompanionSurfaceDirective first = surface.present(kFrame);
  const CompanionSurfaceDirective second = surface.present(kMovedFrame);
  EXPECT_EQ(first.commandID, (SurfaceCommandID{surface.surfaceID, 0}));
  EXPECT_EQ(second.commandID, (SurfaceCommandID{surface.surfaceID, 1}));
  EXPECT_EQ(second.layout.frame, kMovedFrame);
  EXPECT_EQ(surface.model.state(), State{State::visible{surface.targetAt(3)}});

  const auto hidden = surface.hide(SurfaceHiddenReason::userClosed);
  ASSERT_TRUE(hidden);
  EXPECT_EQ(hidden->commandID.sequence, 2u);
  ASSERT_TRUE(surface.model.deactivate().has_value());
  EXPECT_EQ(surface.model.commandCursor().lastAcceptedCommandID, hidden->commandID);

  surface.context = contextFor(surface.surfaceID);
  surface.configure(1);
  EXPECT_EQ(surface.present().commandID.sequence, 3u);
}

TEST(CompanionSurfaceModel, AVisibleDirectiveShowsThePanelAboveItsTargetAtTheFrame) {
  CompanionSurfaceFixture surface;
  surface.configure(4);
  const CompanionSurfaceDirective directive = surface.present(kFrame);
  EXPECT_EQ(directive, (CompanionSurfaceDirective{surface.surfaceID,
                                                  {surface.surfaceID, 0},
                                                  surface.targetAt(4),
                                                  SurfaceVisibility::visible{},
                                                  {kFrame},
                                                  SurfaceLayerIntent::aboveTarget,
                                                  SurfaceInteractionIntent::interactiveWithApplicationActivation}));
  EXPECT_EQ(surface.model.directive(), directive);
}

TEST(CompanionSurfaceModel, HidingKeepsTheShownLayoutForTheCurrentTarget) {
  CompanionSurfaceFixture surface;
  surface.configure(4);
  const CompanionSurfaceDirective shown = surface.present(kFrame);
  ASSERT_TRUE(surface.model.updateSnapshot(surface.snapshotAt(6)).has_value());
  EXPECT_EQ(surface.model.directive(), shown) << "a new snapshot re-issues nothing";

  const auto hidden = surface.hide(SurfaceHiddenReason::targetMinimized);
  ASSERT_TRUE(hidden);
  CompanionSurfaceDirective expected = shown;
  expected.commandID = {surface.surfaceID, 1};
  expected.target = surface.targetAt(6);
  expected.visibility = SurfaceVisibility::hidden{SurfaceHiddenReason::targetMinimized};
  EXPECT_EQ(*hidden, expected);
  EXPECT_EQ(surface.model.state(), (State{State::hidden{surface.targetAt(6), SurfaceHiddenReason::targetMinimized}}));
}

TEST(CompanionSurfaceModel, HidingWhenNothingIsShownIssuesNothing) {
  struct NothingShownCase {
    const char* name;
    std::function<void(CompanionSurfaceFixture&)> before;
    std::function<State(const CompanionSurfaceFixture&)> state;
  };
  const NothingShownCase cases[] = {
      {"inactive", [](auto&) {}, [](const auto&) -> State { return State::inactive{}; }},
      {"bound", [](auto& s) { s.configure(3); }, [](const auto& s) -> State { return State::bound{s.targetAt(3)}; }},
      {"already hidden",
       [](auto& s) {
         s.configure(3);
         s.present();
         s.hide(SurfaceHiddenReason::targetMinimized);
       },
       [](const auto& s) -> State { return State::hidden{s.targetAt(3), SurfaceHiddenReason::targetMinimized}; }},
  };
  for (const NothingShownCase& c : cases) {
    SCOPED_TRACE(c.name);
    CompanionSurfaceFixture surface;
    c.before(surface);
    const auto cursor = surface.model.commandCursor();
    const auto directive = surface.model.directive();
    const auto hidden = surface.model.hide(SurfaceHiddenReason::userClosed);
    ASSERT_TRUE(hidden.has_value());
    EXPECT_FALSE(*hidden);
    EXPECT_EQ(surface.model.state(), c.state(surface));
    EXPECT_EQ(surface.model.commandCursor(), cursor);
    EXPECT_EQ(surface.model.directive(), directive);
  }
}

TEST(CompanionSurfaceModel, UpdatingTheSnapshotKeepsTheStatesCaseForTheNewTarget) {
  struct CarryCase {
    const char* name;
    std::function<void(CompanionSurfaceFixture&)> before;
    std::function<State(const CompanionWindowTarget&)> after;
  };
  const CarryCase cases[] = {
      {"bound", [](auto&) {}, [](const auto& target) -> State { return State::bound{target}; }},
      {"visible", [](auto& s) { s.present(); }, [](const auto& target) -> State { return State::visible{target}; }},
      {"hidden while minimized",
       [](auto& s) {
         s.present();
         s.hide(SurfaceHiddenReason::targetMinimized);
       },
       [](const auto& target) -> State { return State::hidden{target, SurfaceHiddenReason::targetMinimized}; }},
  };
  for (const CarryCase& c : cases) {
    SCOPED_TRACE(c.name);
    CompanionSurfaceFixture surface;
    surface.configure(3);
    c.before(surface);
    ASSERT_TRUE(surface.model.updateSnapshot(surface.snapshotAt(3)).has_value()) << "the same revision again";
    ASSERT_TRUE(surface.model.updateSnapshot(surface.snapshotAt(8)).has_value());
    EXPECT_EQ(surface.model.state(), c.after(surface.targetAt(8)));
    EXPECT_EQ(surface.model.snapshot(), surface.snapshotAt(8));
  }
}

TEST(CompanionSurfaceModel, UpdatingTheSnapshotRefusesAnotherWindowObservationOrAnOlderRevision) {
  CompanionSurfaceFixture reference;
  WindowSnapshot otherObservation = reference.snapshotAt(9);
  otherObservation.observationID = WindowObservationID::random();
  struct UpdateRefusalCase {
    const char* name;
    WindowSnapshot snapshot;
    SurfaceError error;
  };
  const UpdateRefusalCase cases[] = {
      {"another window", reference.snapshotAt(9, {3302, 812}), SurfaceError::identityChanged{kWindow, {3302, 812}}},
      {"another observation", otherObservation,
       SurfaceError::observationChanged{reference.observation, otherObservation.observationID}},
      {"an older revision", reference.snapshotAt(4), SurfaceError::revisionDecreased{5, 4}},
  };
  for (const UpdateRefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    CompanionSurfaceFixture surface;
    surface.observation = reference.observation;
    surface.context = contextFor(surface.surfaceID);
    surface.configure(5);
    surface.present();
    const auto refused = surface.model.updateSnapshot(c.snapshot);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), c.error);
    EXPECT_EQ(surface.model.state(), State{State::visible{surface.targetAt(5)}});
    EXPECT_EQ(surface.model.snapshot(), surface.snapshotAt(5));
  }
}

TEST(CompanionSurfaceModel, AnInactiveSurfaceRefusesToPresentOrUpdateAndSpendsNoCommand) {
  CompanionSurfaceFixture surface;
  const auto presented = surface.model.present(kFrame);
  ASSERT_FALSE(presented.has_value());
  EXPECT_EQ(presented.error(), SurfaceError{SurfaceError::activationNotConfigured{}});
  const auto updated = surface.model.updateSnapshot(surface.snapshotAt(1));
  ASSERT_FALSE(updated.has_value());
  EXPECT_EQ(updated.error(), SurfaceError{SurfaceError::activationNotConfigured{}});
  EXPECT_EQ(surface.model.state(), State{State::inactive{}});

  surface.configure(1);
  EXPECT_EQ(surface.present().commandID.sequence, 0u);
}

TEST(CompanionSurfaceModel, DeactivationIsRefusedWhileThePanelIsShown) {
  CompanionSurfaceFixture surface;
  surface.configure(3);
  const CompanionSurfaceDirective shown = surface.present();
  const auto refused = surface.model.deactivate();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), SurfaceError{SurfaceError::visibleDirectiveMissing{}});
  EXPECT_EQ(surface.model.directive(), shown);
  EXPECT_EQ(surface.model.activationContext(), surface.context);

  surface.hide(SurfaceHiddenReason::userClosed);
  ASSERT_TRUE(surface.model.deactivate().has_value());
  EXPECT_EQ(surface.model.state(), State{State::inactive{}});
  EXPECT_FALSE(surface.model.directive());
  EXPECT_FALSE(surface.model.activationContext());
  EXPECT_FALSE(surface.model.snapshot());
}

TEST(CompanionSurfaceModel, ObserversHearOfTheDirectiveThenTheStateAndNothingOfARefusal) {
  CompanionSurfaceFixture surface;
  std::vector<Field> heard;
  std::vector<bool> directiveSetWhenStateHeard;
  surface.model.addObserver([&](Field field) {
    heard.push_back(field);
    if (field == Field::state) directiveSetWhenStateHeard.push_back(surface.model.directive().has_value());
  });
  surface.configure(3);
  EXPECT_EQ(heard, std::vector<Field>{Field::state});
  heard.clear();
  surface.present();
  EXPECT_EQ(heard, (std::vector<Field>{Field::directive, Field::state}));
  EXPECT_EQ(directiveSetWhenStateHeard.back(), true);
  heard.clear();
  ASSERT_FALSE(surface.model.deactivate().has_value());
  ASSERT_FALSE(surface.model.updateSnapshot(surface.snapshotAt(1)).has_value());
  EXPECT_TRUE(heard.empty());
  surface.hide(SurfaceHiddenReason::userClosed);
  ASSERT_TRUE(surface.model.deactivate().has_value());
  EXPECT_EQ(heard, (std::vector<Field>{Field::directive, Field::state, Field::directive, Field::state}));
}

// The presenter's own admission check, with a real gate authorised as the coordinator does for each snapshot
// it admits: every directive the surface issues fits it, in the order issued, and a directive applied twice
// is refused as out of order.
TEST(CompanionSurfaceModel, ItsDirectivesPassThePresentersAdmissionInTheOrderIssued) {
  CompanionSurfaceFixture surface;
  CompanionAttachmentExecutionGate gate{{surface.surfaceID, surface.context.targetContextID(), surface.observation,
                                         kWindow}};
  SurfaceCommandCursor presenterCursor{surface.surfaceID, std::nullopt};
  std::optional<CompanionWindowTarget> shownTarget;
  const auto apply = [&](const CompanionSurfaceDirective& directive) {
    auto admitted = admitCompanionDirective(directive, surface.surfaceID, gate, presenterCursor, shownTarget);
    ASSERT_TRUE(admitted.has_value()) << "directive " << directive.commandID.sequence;
    presenterCursor = *admitted;
    shownTarget = directive.target;
  };
  const auto admitSnapshot = [&](std::uint64_t revision) {
    ASSERT_TRUE(gate.authorizeSnapshot(surface.surfaceID, surface.context.targetContextID(),
                                       WindowSnapshotToken::of(surface.snapshotAt(revision))));
  };

  admitSnapshot(3);
  surface.configure(3);
  const CompanionSurfaceDirective first = surface.present(kFrame);
  apply(first);
  for (const std::uint64_t revision : {4u, 4u, 7u}) {
    admitSnapshot(revision);
    ASSERT_TRUE(surface.model.updateSnapshot(surface.snapshotAt(revision)).has_value());
    apply(surface.present(kMovedFrame));
  }
  admitSnapshot(8);
  ASSERT_TRUE(surface.model.updateSnapshot(surface.snapshotAt(8)).has_value());
  const auto hidden = surface.hide(SurfaceHiddenReason::targetMinimized);
  ASSERT_TRUE(hidden);
  apply(*hidden);

  const auto replayed = admitCompanionDirective(first, surface.surfaceID, gate, presenterCursor, std::nullopt);
  ASSERT_FALSE(replayed.has_value());
  EXPECT_TRUE(std::holds_alternative<CompanionPresentationFailure::commandOrder>(replayed.error().value));
}

}  // namespace companion_surface_model_tests
}  // namespace wayfern
