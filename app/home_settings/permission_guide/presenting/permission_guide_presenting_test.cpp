#include "app/home_settings/permission_guide/presenting/permission_guide_presenting.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace wayfern {
namespace {

TEST(PermissionGuideDirectiveAdmission, ChecksOrderThenLayerThenInteraction) {
  using Failure = PermissionGuidePresentationFailure;
  const SurfaceID surface = SurfaceID::random();
  const SurfaceCommandCursor atTwo{surface, SurfaceCommandID{surface, 2}};
  const PermissionGuideSurfaceDirective good{surface,
                                             {surface, 3},
                                             {PermissionGuideRequestID::random(), {}},
                                             SurfaceVisibility::visible{},
                                             {{{10, 20, 480, 96}}},
                                             SurfaceLayerIntent::floatingOverlay,
                                             SurfaceInteractionIntent::interactiveWithoutApplicationActivation};

  struct Case {
    const char* name;
    std::optional<std::uint64_t> sequence;
    std::optional<SurfaceLayerIntent> layer;
    std::optional<SurfaceInteractionIntent> interaction;
    std::optional<Failure> refusal;
  };
  const Case cases[] = {
      {"a good directive", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"an old command on the wrong layer", 2, SurfaceLayerIntent::aboveTarget, std::nullopt,
       Failure::commandOrder{SurfaceCommandOrderError::sequenceNotIncreasing{surface, 2, 2}}},
      {"the wrong layer taking activation", std::nullopt, SurfaceLayerIntent::normal,
       SurfaceInteractionIntent::interactiveWithApplicationActivation,
       Failure::unsupportedLayer{SurfaceLayerIntent::normal}},
      {"passing input through", std::nullopt, std::nullopt, SurfaceInteractionIntent::passThrough,
       Failure::unsupportedInteraction{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PermissionGuideSurfaceDirective directive = good;
    if (c.sequence) directive.commandID.sequence = *c.sequence;
    if (c.layer) directive.layer = *c.layer;
    if (c.interaction) directive.interaction = *c.interaction;
    auto admitted = admitPermissionGuideDirective(atTwo, directive);
    if (c.refusal) {
      ASSERT_FALSE(admitted);
      EXPECT_EQ(admitted.error(), *c.refusal);
    } else {
      ASSERT_TRUE(admitted);
      EXPECT_EQ(admitted->lastAcceptedCommandID, directive.commandID);
    }
  }
}

}  // namespace
}  // namespace wayfern
