// End to end: the reveal page scroller on the desktop target program's long list over AT-SPI, under a
// display of the test's own.
#include <gtest/gtest.h>

#include "app/computer_use/accessibility_reader/atspi_reader_fixture.hpp"
#include "app/computer_use/reveal_page_scroll/testing/reveal_page_scroller_collaborators.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

class AtspiRevealPageScrollerTest : public AtspiReaderFixture {
 protected:
  void SetUp() override {
    AtspiReaderFixture::SetUp();
    if (HasFatalFailure()) return;
    collaborators_.emplace(*client_, clock_, *desktop_);
  }
  // The observation of the element `id` as the reveal makes it: its requested path read and its path.
  MacOSComputerRevealObservation observe(const std::string& id) {
    auto read = collaborators_->pathReader.read(windowID_, {*ComputerAccessibilityElementID::parse(id)}, std::nullopt);
    EXPECT_TRUE(read) << foundation::writeJson(read.error().jsonValue()).value_or("?");
    MacOSComputerRevealObservation observation;
    if (!read) return observation;
    auto paths = flattenTrees(read->candidates, read->rootCandidateIndices);
    const auto path = paths.find(id);
    EXPECT_NE(path, paths.end()) << "the read holds no path to " << id;
    if (path != paths.end()) observation.path = path->second;
    observation.read = *std::move(read);
    return observation;
  }

  std::expected<MacOSComputerRevealPageScroll, ComputerAccessibilityFailure> scroll(
      const MacOSComputerRevealObservation& observation) {
    return collaborators_->scroller
        .scroll(observation, 0, 0, windowID_, clock_.now() + std::chrono::seconds(30));
  }

  std::optional<testing::RevealPageScrollerCollaborators> collaborators_;
};

TEST_F(AtspiRevealPageScrollerTest, ARowBelowTheListPagesTheListsScrollAreaDown) {
  const auto listID = idOfRole("AXList");
  ASSERT_TRUE(listID) << "the target's list is not in its tree";

  // The first row shows: nothing needs a page.
  const auto first = observe(*listID + "/0");
  ASSERT_TRUE(first.path.target.source.frame);
  const auto shown = scroll(first);
  ASSERT_TRUE(shown) << foundation::writeJson(shown.error().jsonValue()).value_or("?");
  EXPECT_FALSE(shown->moved());

  // The toolkit lists the rows near the visible part only; the last it lists lies below it, so the
  // list (and what holds it) is asked for a page down: the window, each container and its facts resolve
  // afresh over the bus, and the scroll area that holds the list pages down (the backend turns the
  // wheel over it), which its vertical scroll bar shows.
  const auto list = collaborators_->paths.resolve(*ComputerAccessibilityElementID::parse(*listID), frame_, target_->processID(),
                                   reader(false));
  ASSERT_TRUE(list);
  const auto rows = reader(false).readChildren(*list);
  ASSERT_TRUE(rows && !rows->children.empty());
  const auto last = observe(*listID + "/" + std::to_string(rows->children.back().index));
  const auto& target = last.path.target.source;
  ASSERT_TRUE(target.frame) << "the row has no frame";
  bool belowAContainer = false;
  for (std::size_t index = 0; index < last.path.ancestors.size(); ++index) {
    const auto& ancestor = last.path.ancestors[index].source;
    const auto& container = ancestor.visibleFrame ? ancestor.visibleFrame : ancestor.frame;
    if (ancestor.id == *listID && container) {
      belowAContainer = revealPageDirection(*target.frame, *container) == ComputerAccessibilityPageScrollDirection::down;
    }
  }
  EXPECT_TRUE(belowAContainer) << "the row does not lie below its list";
  const auto area = find("AXScrollArea");
  ASSERT_TRUE(area) << "the list's scroll area is not in the tree";
  const auto bar = client_->copyAttributeValue(*area, "AXVerticalScrollBar");
  ASSERT_TRUE(bar && bar->as<platform::AccessibilityElement>());
  EXPECT_EQ(client_->copyAttributeValue(*bar->as<platform::AccessibilityElement>(), "AXValue"),
            platform::AccessibilityValue::real(0));
  const auto paged = scroll(last);
  ASSERT_TRUE(paged) << foundation::writeJson(paged.error().jsonValue()).value_or("?");
  EXPECT_TRUE(paged->moved());
  EXPECT_TRUE(paged->accepted());
  const auto after = client_->copyAttributeValue(*bar->as<platform::AccessibilityElement>(), "AXValue");
  ASSERT_TRUE(after && after->as<double>());
  EXPECT_GT(*after->as<double>(), 0) << "the list moved down";
}

}  // namespace
}  // namespace wayfern
