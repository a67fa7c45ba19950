#include "app/companion/mascot_target_resolution/mascot_pointer_display_retention.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace wayfern {
namespace mascot_pointer_display_retention_test {

using Decision = MascotPointerDisplayRetentionDecision;

DisplayGeometry display(std::uint32_t id, GeometryRect frame) {
  // The visible frame plays no part; it is set apart from the frame to show that.
  return {id, {frame}, {{frame.x, frame.y + 100, frame.width, frame.height - 200}}};
}

const DisplayGeometry kLaptop = display(1, {0, 0, 1440, 900});
const DisplayGeometry kLeft = display(1, {0, 0, 1920, 1080});
const DisplayGeometry kRight = display(2, {1920, 0, 1920, 1080});

struct Step {
  GeometryPoint pointer;
  std::vector<DisplayGeometry> displays;
  Decision decision;
  std::optional<std::uint32_t> retainedAfter;
};

void runSteps(const char* name, std::optional<std::uint32_t> retainedBefore, const std::vector<Step>& steps) {
  MascotPointerDisplayRetentionPolicy policy{retainedBefore};
  for (std::size_t index = 0; index < steps.size(); ++index) {
    const Step& step = steps[index];
    EXPECT_EQ(policy.decideDisplay({step.pointer}, step.displays), step.decision) << name << ", step " << index;
    EXPECT_EQ(policy.retainedDisplayID, step.retainedAfter) << name << ", step " << index;
  }
}

TEST(MascotPointerDisplayRetention, ChoosesTheDisplayUnderThePointerWithHalfOpenFrames) {
  runSteps("right edge", std::nullopt, {{{1440, 450}, {kLaptop}, Decision::outsideDisplays{}, std::nullopt}});
  runSteps("top edge", std::nullopt, {{{700, 900}, {kLaptop}, Decision::outsideDisplays{}, std::nullopt}});
  runSteps("origin", std::nullopt, {{{0, 0}, {kLaptop}, Decision::observed{kLaptop}, 1}});
  runSteps("in the visible frame's margin", std::nullopt, {{{700, 50}, {kLaptop}, Decision::observed{kLaptop}, 1}});
  runSteps("between two displays", std::nullopt,
           {{{1920, 500}, {kLeft, kRight}, Decision::observed{kRight}, 2},
            {{1919.5, 500}, {kLeft, kRight}, Decision::observed{kLeft}, 1}});
}

TEST(MascotPointerDisplayRetention, KeepsTheLastDisplayWhileThePointerIsOffTheDesktopAndItStillExists) {
  runSteps("retained", std::nullopt,
           {{{700, 450}, {kLaptop}, Decision::observed{kLaptop}, 1},
            {{700, 900}, {kLaptop}, Decision::retained{kLaptop}, 1},
            {{-5, -5}, {kLaptop}, Decision::retained{kLaptop}, 1}});
  runSteps("retained display disconnected", std::nullopt,
           {{{2000, 450}, {kLeft, kRight}, Decision::observed{kRight}, 2},
            {{5000, 450}, {kLeft}, Decision::outsideDisplays{}, std::nullopt},
            {{5000, 450}, {kLeft, kRight}, Decision::outsideDisplays{}, std::nullopt},
            {{100, 100}, {kLeft}, Decision::observed{kLeft}, 1}});
  const DisplayGeometry moved = display(2, {-1920, 0, 1920, 1080});
  runSteps("the retained display's current geometry", 2, {{{5000, 450}, {kLeft, moved}, Decision::retained{moved}, 2}});
}

TEST(MascotPointerDisplayRetention, ReportsOverlappingDisplaysInAscendingOrderAndKeepsTheRetention) {
  const DisplayGeometry seven = display(7, {0, 0, 1920, 1080});
  const DisplayGeometry three = display(3, {1000, 0, 1920, 1080});
  runSteps("overlap", 1, {{{1500, 500}, {seven, three}, Decision::ambiguous{{3, 7}}, 1}});
  runSteps("mirrored", std::nullopt,
           {{{10, 10}, {seven, display(3, seven.frame.rawValue)}, Decision::ambiguous{{3, 7}}, std::nullopt}});
}

}  // namespace mascot_pointer_display_retention_test
}  // namespace wayfern
