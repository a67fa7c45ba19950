#include "app/companion/mascot_target_resolution/mascot_overlay_presentation_failure.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace wayfern {
namespace mascot_overlay_presentation_failure_test {

using Failure = MascotOverlayPresentationFailure;
using Layer = SurfaceLayerIntent;
using Interaction = SurfaceInteractionIntent;

const SurfaceCommandID kCommand{SurfaceID{foundation::Uuid::random()}, 4};
const AppKitGlobalRect kFrame{{1435, 786, 56, 56}};

TEST(MascotOverlayDirectiveRequest, AcceptsOnlyOverlayLayersAndInteractionsThatDoNotActivate) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    AppKitGlobalRect frame;
    Layer layer;
    Interaction interaction;
    std::optional<Failure> failure;
  };
  const Case cases[] = {
      {"floating and clickable", kFrame, Layer::floatingOverlay, Interaction::interactiveWithoutApplicationActivation,
       std::nullopt},
      {"full screen, passing the pointer through", kFrame, Layer::fullscreenOverlay, Interaction::passThrough,
       std::nullopt},
      {"on the screen edge", kFrame, Layer::screenEdgeOverlay, Interaction::interactiveWithoutApplicationActivation,
       std::nullopt},
      {"the normal layer", kFrame, Layer::normal, Interaction::passThrough,
       Failure::unsupportedLayer{kCommand, Layer::normal}},
      {"above the target", kFrame, Layer::aboveTarget, Interaction::passThrough,
       Failure::unsupportedLayer{kCommand, Layer::aboveTarget}},
      {"below the target", kFrame, Layer::belowTargetTransientWindow, Interaction::passThrough,
       Failure::unsupportedLayer{kCommand, Layer::belowTargetTransientWindow}},
      {"activating", kFrame, Layer::floatingOverlay, Interaction::interactiveWithApplicationActivation,
       Failure::unsupportedInteraction{kCommand, Interaction::interactiveWithApplicationActivation}},
      {"an empty frame before the layer",
       {{10, 10, 0, 56}},
       Layer::normal,
       Interaction::passThrough,
       Failure::invalidFrame{kCommand, {{10, 10, 0, 56}}, MascotOverlayFrameViolation::nonPositiveSize}},
      {"a layer before the interaction", kFrame, Layer::normal, Interaction::interactiveWithApplicationActivation,
       Failure::unsupportedLayer{kCommand, Layer::normal}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(checkMascotOverlayDirectiveRequest(kCommand, c.frame, c.layer, c.interaction), c.failure) << c.name;
  }
  const auto notANumber = checkMascotOverlayDirectiveRequest(kCommand, {{nan, 0, 56, 56}}, Layer::floatingOverlay,
                                                             Interaction::passThrough);
  ASSERT_TRUE(notANumber.has_value());
  EXPECT_EQ(std::get<Failure::invalidFrame>(notANumber->value).violation, MascotOverlayFrameViolation::nonFinite);
  EXPECT_EQ(notANumber->commandID(), kCommand);
}

TEST(MascotOverlayFrameViolation, NeedsFiniteEdgesAndAPositiveSize) {
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    GeometryRect frame;
    std::optional<MascotOverlayFrameViolation> violation;
  };
  const Case cases[] = {
      {{0, 0, 1, 1}, std::nullopt},
      {{10, 10, -5, -5}, std::nullopt},
      {{0, 0, 0, 1}, MascotOverlayFrameViolation::nonPositiveSize},
      {{0, 0, 1, 0}, MascotOverlayFrameViolation::nonPositiveSize},
      {{0, 0, infinity, 1}, MascotOverlayFrameViolation::nonFinite},
      {{-infinity, 0, 1, 1}, MascotOverlayFrameViolation::nonFinite},
      {{1.7e308, 0, 1.7e308, 1}, MascotOverlayFrameViolation::nonFinite},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mascotOverlayFrameViolation(c.frame), c.violation) << c.frame.x << ", " << c.frame.width;
  }
}

TEST(MascotOverlayCollectionBehavior, ReportsTheFirstMissingBehaviourInCheckOrder) {
  using Requirement = MascotOverlayCollectionBehaviorRequirement;
  const std::uint64_t all = (1u << 0) | (1u << 18) | (1u << 3) | (1u << 6) | (1u << 8);
  struct Case {
    std::uint64_t bits;
    std::optional<Requirement> missing;
  };
  const Case cases[] = {
      {all, std::nullopt},
      {all | (1u << 1), std::nullopt},
      {0, Requirement::allSpaces},
      {all & ~((1u << 3) | (1u << 8)), Requirement::transient},
      {all & ~(1u << 18), Requirement::allApplications},
      {all & ~(1u << 6), Requirement::ignoredInWindowCycle},
      {all & ~(1u << 8), Requirement::fullscreenAuxiliary},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(firstMissingCollectionBehavior(c.bits), c.missing) << c.bits;
  }
}

}  // namespace mascot_overlay_presentation_failure_test
}  // namespace wayfern
