// End to end on a display of the test's own: the desktop target program's long text view over AT-SPI,
// a selection at its far end measured and revealed.
#include <gtest/gtest.h>

#include <charconv>

#include "app/computer_use/accessibility_reader/atspi_reader_fixture.hpp"
#include "app/computer_use/text_selection_reveal/text_selection_reveal.hpp"
#include "platform/accessibility/atspi/utf16_offsets.hpp"

namespace wayfern {
namespace {

class AtspiTextSelectionRevealTest : public AtspiReaderFixture {
 protected:
  // Opens the long text window and reads through it from now on.
  void openLongText() {
    const auto answer = target_->command("open-text long Target text");
    ASSERT_TRUE(answer) << answer.error();
    const std::string prefix = "ok opened long ";
    ASSERT_EQ(answer->rfind(prefix, 0), 0U) << *answer;
    ASSERT_EQ(std::from_chars(answer->data() + prefix.size(), answer->data() + answer->size(), windowID_).ec, std::errc());
    ASSERT_TRUE(posted_.runUntil([&] {
      const auto windows = client_->copyAttributeValue(client_->applicationElement(target_->processID()), "AXWindows");
      for (const auto& window : windows ? windows->elementArray().value_or(std::vector<platform::AccessibilityElement>{})
                                        : std::vector<platform::AccessibilityElement>{}) {
        if (client_->copyAttributeValue(window, "AXTitle") == platform::AccessibilityValue::string("Target text")) {
          frame_ = window;
          return true;
        }
      }
      return false;
    })) << "the text window never showed in the tree";
  }

  AccessibilityOwnProcess own_;
  MacOSComputerTextSelectionReveal revealer_{own_};
};

TEST_F(AtspiTextSelectionRevealTest, MeasuresASelectionAtTheEndOfALongTextView) {
  openLongText();
  const auto text = find("AXTextArea");
  ASSERT_TRUE(text);
  const auto plain = reader(false);
  const auto value = plain.readAttributeValue(*text, "AXValue", ComputerAccessibilityAttribute::value);
  ASSERT_TRUE(value && *value);
  const auto end = platform::utf16Length(**value);
  const auto probe = client_->copyParameterizedAttributeValue(*text, "AXBoundsForRange", platform::AccessibilityValue::range({0, 4}));
  ASSERT_TRUE(probe) << static_cast<int>(probe.error());

  const auto windowFrame = plain.readFrameRequired(frame_);
  ASSERT_TRUE(windowFrame);
  const auto first = selectionBounds(*text, 0, 4, plain);
  ASSERT_TRUE(first && *first) << "the first word has bounds";
  EXPECT_TRUE(windowFrame->contains(**first)) << "and they lie inside the window";
  const auto last = selectionBounds(*text, end - 3, 3, plain);
  ASSERT_TRUE(last && *last);
  EXPECT_GT((*last)->y, windowFrame->maxY()) << "the last word lies far below the window";

  const auto revealed = revealer_.revealTextSelection(end - 3, 3, *text, plain);
  ASSERT_TRUE(revealed) << ::testing::PrintToString(revealed.error());
  // The text view's scroll area has a settable vertical bar, but GTK gives the text view (its contents)
  // only the viewport's height, so how far the bar must go cannot be told from the contents; and GTK 4.8
  // offers no scroll to an element or a range. So the scroll is asked for and the selection stays
  // where it was.
  EXPECT_TRUE(revealed->scrollSubmitted);
  EXPECT_EQ(revealed->visibility, ComputerAccessibilityTextSelectionResult::Visibility::offscreen);
}

}  // namespace
}  // namespace wayfern
