// The argument rules of "browser.page.click" and the scroll directions of the accessibility scrolls.
#include <gtest/gtest.h>

#include "browser_provider/accessibility/pointer_actions/element_clicks/ax_index_calls.hpp"
#include "browser_provider/accessibility/pointer_actions/element_clicks/page_click_call.hpp"
#include "browser_provider/accessibility/pointer_actions/testing/ax_pointer_test_reads.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;

Json pageClickArguments(Json snapshotID, Json elementReference, JsonObject more = {}) {
  JsonObject members{
      {"target", JsonObject{{"browserInstanceId", "instance"}, {"connectionId", "connection"}, {"tabId", 3}}},
      {"snapshotId", std::move(snapshotID)},
      {"elementRef", std::move(elementReference)}};
  members.merge(more);
  return members;
}

TEST(AXPageClickArguments, ReferencesAreNonEmptyShortAndFreeOfControlCharacters) {
  constexpr std::string_view kInvalid = "browser.page.click arguments invalid";
  const struct {
    Json arguments;
    std::string_view refusal;  // empty: accepted
  } cases[] = {
      {pageClickArguments(std::string(1024, 's'), "element-1"), ""},
      {pageClickArguments(std::string(1025, 's'), "element-1"), kInvalid},
      {pageClickArguments("", "element-1"), kInvalid},
      {pageClickArguments("snapshot\t1", "element-1"), kInvalid},
      {pageClickArguments("snapshot-1", "element\n1"), kInvalid},
      {pageClickArguments("snapshot-1", 7), kInvalid},
      // An extra key is refused before the target is looked at.
      {pageClickArguments("snapshot-1", "element-1", {{"button", "left"}}), kInvalid},
      {Json(JsonObject{{"target", 1}, {"snapshotId", "snapshot-1"}, {"elementRef", "element-1"}}),
       "page.click target arguments invalid"},
  };
  for (const auto& c : cases) {
    auto decoded = decodePageClickArguments(c.arguments);
    if (c.refusal.empty()) {
      ASSERT_TRUE(decoded) << testing::axPointerFailureReason(decoded.error());
      EXPECT_EQ(decoded->target.tabID, 3);
      EXPECT_EQ(decoded->snapshotID.size(), 1024u);
    } else {
      ASSERT_FALSE(decoded) << c.refusal;
      EXPECT_EQ(testing::axPointerFailureReason(decoded.error()), c.refusal);
    }
  }
}

TEST(AXScrollDirections, OneLetterAliasesAndExactNamesOnly) {
  EXPECT_EQ(axScrollDirection("u"), BrowserPageScrollDirection::up);
  EXPECT_EQ(axScrollDirection("d"), BrowserPageScrollDirection::down);
  EXPECT_EQ(axScrollDirection("l"), BrowserPageScrollDirection::left);
  EXPECT_EQ(axScrollDirection("r"), BrowserPageScrollDirection::right);
  EXPECT_EQ(axScrollDirection("left"), BrowserPageScrollDirection::left);
  for (std::string_view refused : {"Up", "U", "", "upward", " down"}) EXPECT_FALSE(axScrollDirection(refused));
}

}  // namespace
}  // namespace browser_provider
