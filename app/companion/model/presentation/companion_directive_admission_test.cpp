#include "app/companion/model/presentation/companion_directive_admission.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace wayfern {
namespace companion_directive_admission_test {

using Failure = CompanionPresentationFailure;
using Phase = CompanionFullscreenTileBridgePhase;
using GateFailure = CompanionAttachmentExecutionGateFailure;

// One companion attachment: its context, gate (with revision 6 authorised) and a target at revision 6.
struct Attachment {
  CompanionActivationContext context{{foundation::Uuid::random()}, SurfaceID::random(), {7001, 345}};
  WindowObservationID run = WindowObservationID::random();
  CompanionAttachmentExecutionGate gate{{context.surfaceID, context.targetContextID(), run, context.resolvedIdentity}};
  SurfaceCommandCursor cursor{context.surfaceID, SurfaceCommandID{context.surfaceID, 3}};

  Attachment() { EXPECT_TRUE(gate.authorizeSnapshot(context.surfaceID, context.targetContextID(), token(6))); }

  WindowSnapshotToken token(std::uint64_t revision) const { return {run, context.resolvedIdentity, revision, {2}}; }
  CompanionWindowTarget target(std::uint64_t revision, const CompanionActivationContext& of) const {
    WindowSnapshot snapshot = WindowSnapshot::initial(run, of.resolvedIdentity);
    snapshot.revision = revision;
    return *CompanionWindowTarget::fromSnapshot(of, snapshot);
  }
  CompanionSurfaceDirective directive(std::uint64_t revision) const {
    return {context.surfaceID,
            {context.surfaceID, 4},
            target(revision, context),
            SurfaceVisibility::visible{},
            {AppKitGlobalRect{{900, 100, 390, 600}}},
            SurfaceLayerIntent::aboveTarget,
            SurfaceInteractionIntent::interactiveWithApplicationActivation};
  }
};

TEST(CompanionDirectiveAdmission, ChecksInTheOrderAttachmentGateCommandOrderLayerInteractionProgression) {
  Attachment a;
  const SurfaceID other = SurfaceID::random();
  const SurfaceCommandID command{a.context.surfaceID, 4};
  CompanionActivationContext otherActivation = a.context;
  otherActivation.activationID = {foundation::Uuid::random()};
  struct Case {
    const char* name;
    std::function<void(CompanionSurfaceDirective&)> change;
    std::optional<CompanionWindowTarget> shown;
    std::optional<Failure> refusal;
  };
  const Case cases[] = {
      {"a fitting directive", [](auto&) {}, std::nullopt, std::nullopt},
      {"numbered for another surface, on another layer",
       [&](auto& d) {
         d.commandID = {other, 4};
         d.layer = SurfaceLayerIntent::normal;
       },
       std::nullopt,
       Failure::attachment{{other, 4}, SurfaceAttachmentError::directiveCommandMismatch{
                                           AttachedSurfaceKind::companion, a.context.surfaceID, {other, 4}}}},
      {"for another surface",
       [&](auto& d) {
         d.surfaceID = other;
         d.commandID = {other, 4};
       },
       std::nullopt,
       Failure::attachment{{other, 4}, SurfaceAttachmentError::directiveSurfaceMismatch{
                                           AttachedSurfaceKind::companion, a.context.surfaceID, other}}},
      {"shown from a revision not authorised yet, repeating a command",
       [&](auto& d) {
         d.target = a.target(7, a.context);
         d.commandID = {a.context.surfaceID, 3};
       },
       std::nullopt, Failure::executionGate{{a.context.surfaceID, 3}, GateFailure::revisionMismatch{6, 7}}},
      {"hidden from a revision not authorised yet: the scope alone is checked",
       [&](auto& d) {
         d.target = a.target(7, a.context);
         d.visibility = SurfaceVisibility::hidden{SurfaceHiddenReason::targetMinimized};
       },
       std::nullopt, std::nullopt},
      {"for another activation of the surface",
       [&](auto& d) {
         d.target = a.target(6, otherActivation);
         d.visibility = SurfaceVisibility::hidden{SurfaceHiddenReason::targetMinimized};
       },
       std::nullopt,
       Failure::executionGate{command, GateFailure::contextMismatch{a.context.targetContextID(),
                                                                    otherActivation.targetContextID()}}},
      {"repeating a command on another layer",
       [&](auto& d) {
         d.commandID = {a.context.surfaceID, 3};
         d.layer = SurfaceLayerIntent::floatingOverlay;
       },
       std::nullopt,
       Failure::commandOrder{SurfaceCommandOrderError::sequenceNotIncreasing{a.context.surfaceID, 3, 3}}},
      {"a floating overlay with another interaction",
       [](auto& d) {
         d.layer = SurfaceLayerIntent::floatingOverlay;
         d.interaction = SurfaceInteractionIntent::passThrough;
       },
       std::nullopt, Failure::unsupportedLayer{command, SurfaceLayerIntent::floatingOverlay}},
      {"an interaction without activation", [](auto& d) {
         d.interaction = SurfaceInteractionIntent::interactiveWithoutApplicationActivation;
       },
       a.target(9, a.context), Failure::unsupportedInteraction{command}},
      {"older than the shown target", [&](auto& d) { d.target = a.target(5, a.context); }, a.target(6, a.context),
       Failure::targetProgression{command, CompanionPresentationTargetProgressionFailure::revisionDecreased{6, 5}}},
      {"as new as the shown target", [](auto&) {}, a.target(6, a.context), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CompanionSurfaceDirective directive = a.directive(6);
    c.change(directive);
    auto admitted = admitCompanionDirective(directive, a.context.surfaceID, a.gate, a.cursor, c.shown);
    if (c.refusal) {
      ASSERT_FALSE(admitted);
      EXPECT_EQ(admitted.error(), *c.refusal);
    } else {
      ASSERT_TRUE(admitted);
      EXPECT_EQ(admitted->lastAcceptedCommandID, directive.commandID);
    }
  }
}

TEST(CompanionDirectiveAdmission, ShownTargetsProgressOnlyWithinOneContextWindowAndObservation) {
  using Progression = CompanionPresentationTargetProgressionFailure;
  Attachment a;
  CompanionActivationContext otherWindow = a.context;
  otherWindow.resolvedIdentity = {7002, 345};
  CompanionActivationContext otherSurface = a.context;
  otherSurface.surfaceID = SurfaceID::random();
  WindowSnapshot otherRunSnapshot = WindowSnapshot::initial(WindowObservationID::random(), a.context.resolvedIdentity);
  otherRunSnapshot.revision = 9;
  const auto otherRun = *CompanionWindowTarget::fromSnapshot(a.context, otherRunSnapshot);
  const auto shown = a.target(6, a.context);
  struct Case {
    const char* name;
    CompanionWindowTarget incoming;
    std::optional<Progression> refusal;
  };
  const Case cases[] = {
      {"newer", a.target(7, a.context), std::nullopt},
      {"another surface, window and revision", a.target(1, otherSurface),
       Progression::contextChanged{a.context.targetContextID(), otherSurface.targetContextID()}},
      {"another window", a.target(1, otherWindow), Progression::identityChanged{{7001, 345}, {7002, 345}}},
      {"another observation", otherRun, Progression::observationChanged{a.run, otherRunSnapshot.observationID}},
      {"older", a.target(0, a.context), Progression::revisionDecreased{6, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto checked = checkCompanionTargetProgression(shown, c.incoming);
    if (c.refusal) {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error(), *c.refusal);
    } else {
      EXPECT_TRUE(checked);
    }
  }
}

TEST(CompanionFullscreenTileExit, LeavesOnlyAnActiveTileOnceTheGateAdmitsTheRequest) {
  Attachment a;
  const CompanionFullscreenTileExitRequest request{a.context.surfaceID, a.context.targetContextID(), a.token(6), {}};
  const SurfaceCommandID owned{a.context.surfaceID, 3};
  const Failure noTile = Failure::fullscreenTile{owned, CompanionFullscreenTileFailure::activeTileMissing{}};
  struct Case {
    Phase phase;
    std::optional<Phase> next;
  };
  const Case cases[] = {
      {Phase::active, Phase::systemExitPending},   {Phase::systemExitPending, Phase::systemExitPending},
      {Phase::entering, std::nullopt},             {Phase::closing, std::nullopt},
      {Phase::inactive, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(foundation::caseName(c.phase));
    auto next = requestCompanionFullscreenTileExit(request, a.gate, c.phase, owned);
    if (c.next) {
      EXPECT_EQ(next, *c.next);
    } else {
      ASSERT_FALSE(next);
      EXPECT_EQ(next.error(), noTile);
    }
  }

  auto twice = requestCompanionFullscreenTileExit(request, a.gate, Phase::active, std::nullopt);
  ASSERT_TRUE(twice);
  EXPECT_EQ(requestCompanionFullscreenTileExit(request, a.gate, *twice, std::nullopt), Phase::systemExitPending);

  CompanionFullscreenTileExitRequest unauthorised = request;
  unauthorised.snapshotToken = a.token(8);
  auto refused = requestCompanionFullscreenTileExit(unauthorised, a.gate, Phase::active, owned);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), Failure(Failure::fullscreenTileExitExecutionGate{GateFailure::revisionMismatch{6, 8}}));

  a.gate.revoke(CompanionAttachmentRevocationReason::userClosed);
  refused = requestCompanionFullscreenTileExit(request, a.gate, Phase::inactive, std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), Failure(Failure::fullscreenTileExitExecutionGate{
                                 GateFailure::revoked{CompanionAttachmentRevocationReason::userClosed}}));
}

}  // namespace companion_directive_admission_test
}  // namespace wayfern
