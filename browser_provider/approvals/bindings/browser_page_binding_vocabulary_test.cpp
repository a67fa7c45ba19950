#include <gtest/gtest.h>

#include "browser_provider/approvals/bindings/browser_page_geometry.hpp"
#include "browser_provider/approvals/bindings/browser_page_press_binding.hpp"
#include "browser_provider/approvals/bindings/browser_page_set_checked_binding.hpp"

namespace browser_provider {
namespace {

TEST(BrowserPagePressKey, EveryKeyHasItsDescriptorAndRawValue) {
  struct Row {
    std::string_view raw;
    BrowserPagePressKeyDescriptor descriptor;
  };
  const Row rows[] = {
      {"Enter", {"Enter", "Enter", 13, "\r"}},        {"Escape", {"Escape", "Escape", 27, ""}},
      {"Tab", {"Tab", "Tab", 9, ""}},                 {"Space", {"Space", " ", 32, " "}},
      {"Backspace", {"Backspace", "Backspace", 8, ""}}, {"Delete", {"Delete", "Delete", 46, ""}},
      {"Home", {"Home", "Home", 36, ""}},             {"End", {"End", "End", 35, ""}},
      {"PageUp", {"PageUp", "PageUp", 33, ""}},       {"PageDown", {"PageDown", "PageDown", 34, ""}},
      {"ArrowLeft", {"ArrowLeft", "ArrowLeft", 37, ""}}, {"ArrowUp", {"ArrowUp", "ArrowUp", 38, ""}},
      {"ArrowRight", {"ArrowRight", "ArrowRight", 39, ""}}, {"ArrowDown", {"ArrowDown", "ArrowDown", 40, ""}},
  };
  ASSERT_EQ(allPressKeys().size(), std::size(rows));
  for (std::size_t index = 0; index < std::size(rows); ++index) {
    const BrowserPagePressKey key = allPressKeys()[index];
    EXPECT_EQ(rawValue(key), rows[index].raw);
    EXPECT_EQ(descriptor(key), rows[index].descriptor) << rows[index].raw;
    EXPECT_EQ(pressKeyFromRawValue(rows[index].raw), key);
  }
  for (const std::string_view unknown : {"enter", " ", "F1", "Shift", ""}) {
    EXPECT_EQ(pressKeyFromRawValue(unknown), std::nullopt) << unknown;
  }
  EXPECT_EQ(pressModifierFromRawValue("Shift"), BrowserPagePressModifier::shift);
  EXPECT_EQ(pressModifierFromRawValue("shift"), std::nullopt);
}

TEST(BrowserPageScrollDirection, DeltasPointTheDirectionsWay) {
  struct Row {
    BrowserPageScrollDirection direction;
    BrowserPageScrollDelta delta;
    bool horizontal;
  };
  const Row rows[] = {{BrowserPageScrollDirection::up, {0, -2.5}, false},
                      {BrowserPageScrollDirection::down, {0, 2.5}, false},
                      {BrowserPageScrollDirection::left, {-2.5, 0}, true},
                      {BrowserPageScrollDirection::right, {2.5, 0}, true}};
  for (const Row& row : rows) {
    EXPECT_EQ(scrollDelta(row.direction, 2.5), row.delta) << foundation::caseName(row.direction);
    EXPECT_EQ(isHorizontal(row.direction), row.horizontal) << foundation::caseName(row.direction);
  }
}

TEST(BrowserPageCheckedControlKind, OnlyANativeRadioIsANativeRadio) {
  for (const std::string_view name : foundation::caseNames<BrowserPageCheckedControlKind>()) {
    const auto kind = foundation::caseFromName<BrowserPageCheckedControlKind>(name);
    ASSERT_TRUE(kind.has_value()) << name;
    EXPECT_EQ(isNativeRadio(*kind), name == "nativeRadio") << name;
  }
  EXPECT_EQ(foundation::caseNames<BrowserPageCheckedControlKind>().size(), 9u);
}

}  // namespace
}  // namespace browser_provider
