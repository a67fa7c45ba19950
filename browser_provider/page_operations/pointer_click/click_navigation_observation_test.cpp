#include "browser_provider/page_operations/pointer_click/click_navigation_observation.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"

namespace browser_provider {
namespace {

bool startsMainFrame(std::string_view method, std::string_view parameters) {
  return isMainFrameNavigationStart(method, foundation::readJson(parameters).value(), "main");
}

TEST(ClickNavigationObservationTest, OnlyTheMainFrameStartingANavigationCounts) {
  EXPECT_TRUE(startsMainFrame("Page.frameStartedLoading", R"({"frameId": "main"})"));
  EXPECT_TRUE(startsMainFrame("Page.frameNavigated", R"({"frame": {"id": "main", "loaderId": "l"}})"));
  // Another frame, the frame named in the other event's way, or an event that starts nothing.
  EXPECT_FALSE(startsMainFrame("Page.frameStartedLoading", R"({"frameId": "child"})"));
  EXPECT_FALSE(startsMainFrame("Page.frameStartedLoading", R"({"frame": {"id": "main"}})"));
  EXPECT_FALSE(startsMainFrame("Page.frameNavigated", R"({"frame": {"id": "child"}})"));
  EXPECT_FALSE(startsMainFrame("Page.frameNavigated", R"({"frame": "main"})"));
  EXPECT_FALSE(startsMainFrame("Page.frameNavigated", R"({"frameId": "main"})"));
  EXPECT_FALSE(startsMainFrame("Page.frameStartedNavigating", R"({"frameId": "main"})"));
  EXPECT_FALSE(startsMainFrame("Page.navigatedWithinDocument", R"({"frameId": "main"})"));
}

}  // namespace
}  // namespace browser_provider
