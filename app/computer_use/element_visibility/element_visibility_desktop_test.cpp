// End to end on a display of the test's own (Xvfb + openbox + the accessibility bus): the preparer of
// pointer clicks on a zenity list (GTK 3) of 300 rows. GTK lists ScrollTo on every element and carries
// none out; a row far down is still brought into its scroll area, by the area's scroll bar.
#include <gtest/gtest.h>

#include <deque>

#include "app/computer_use/action_pause/action_pause.hpp"
#include "app/computer_use/element_visibility/element_clipping.hpp"
#include "app/computer_use/element_visibility/element_visibility_preparer.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/accessibility/atspi/testing/real_application_test.hpp"
#include "platform/desktop/testing/posted_work.hpp"

namespace wayfern {
namespace {

using platform::AccessibilityElement;
using platform::AccessibilityValue;

class ElementVisibilityOnTheDesktop : public platform::testing::RealApplicationTest<> {
 protected:
  MacOSComputerAccessibilityReader reader() {
    MacOSComputerAccessibilityReader result;
    result.client = client_.get();
    result.clock = &clock_;
    result.deadline = clock_.now() + foundation::testing::kWaitLimit;
    return result;
  }
  // The first element under `root`, breadth first, of `role` whose title, value or description is `name`.
  std::optional<AccessibilityElement> named(const AccessibilityElement& root, const std::string& role, const std::string& name) {
    const auto wanted = AccessibilityValue::string(name);
    std::deque<AccessibilityElement> pending{root};
    for (int visited = 0; !pending.empty() && visited < 3000; ++visited) {
      const auto element = pending.front();
      pending.pop_front();
      if (client_->copyAttributeValue(element, "AXRole") == AccessibilityValue::string(role) &&
          (client_->copyAttributeValue(element, "AXTitle") == wanted || client_->copyAttributeValue(element, "AXValue") == wanted ||
           client_->copyAttributeValue(element, "AXDescription") == wanted)) {
        return element;
      }
      const auto children = client_->copyAttributeValue(element, "AXChildren");
      for (const auto& child : children ? children->elementArray().value_or(std::vector<AccessibilityElement>{})
                                        : std::vector<AccessibilityElement>{}) {
        pending.push_back(child);
      }
    }
    return std::nullopt;
  }
  // The nearest scroll area holding `element`, and its frame.
  std::optional<platform::DesktopRect> scrollAreaFrameOf(const AccessibilityElement& element) {
    auto parent = client_->copyAttributeValue(element, "AXParent");
    for (int depth = 0; parent && depth < 64; ++depth) {
      const auto* above = parent->as<AccessibilityElement>();
      if (above == nullptr) return std::nullopt;
      if (client_->copyAttributeValue(*above, "AXRole") == AccessibilityValue::string("AXScrollArea")) {
        return reader().readFrame(*above).value_or(std::nullopt);
      }
      parent = client_->copyAttributeValue(*above, "AXParent");
    }
    return std::nullopt;
  }

  foundation::SystemClock clock_;
  MacOSComputerSteadyPause pause_;
  MacOSComputerElementVisibilityPreparer preparer_{{}, pause_};
};

TEST_F(ElementVisibilityOnTheDesktop, ARowScrolledAwayInAGtk3ListIsBroughtWhollyIntoItsScrollArea) {
  std::vector<std::string> arguments{"--list", "--title=Three hundred rows", "--column=Name", "--height=400"};
  for (int row = 1; row <= 300; ++row) arguments.push_back("Row " + std::to_string(row));
  const auto window = open("/usr/bin/zenity", arguments, "Three hundred rows");
  ASSERT_FALSE(HasFailure());
  std::optional<AccessibilityElement> far;
  ASSERT_TRUE(platform::testing::PostedWork().runUntil([&] { return (far = named(window, "AXCell", "Row 250")).has_value(); },
                                                       foundation::testing::kWaitLimit))
      << "the list shows no row 250";
  const auto area = scrollAreaFrameOf(*far);
  ASSERT_TRUE(area) << "the row is in no scroll area";
  const auto before = reader().readFrame(*far);
  ASSERT_TRUE(before);
  ASSERT_FALSE(*before && MacOSComputerElementClipping::of(**before, *area).shows()) << "the row showed already";

  const auto prepared = preparer_.prepare(*far, reader());
  ASSERT_TRUE(prepared) << foundation::writeJson(prepared.error().jsonValue()).value_or("?");
  ASSERT_TRUE(*prepared) << "the row stayed hidden";
  const auto now = reader().readFrame(*far);
  ASSERT_TRUE(now && *now);
  EXPECT_TRUE(MacOSComputerElementClipping::of(**now, *area).shows()) << "the row is not wholly in its list";
  EXPECT_EQ(**prepared, **now);
}

}  // namespace
}  // namespace wayfern
