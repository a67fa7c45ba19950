// End to end on a display of the test's own (Xvfb + openbox + the accessibility bus) with the desktop
// target: its main window, a dialog and an open menu resolve to their accessibility elements, a window
// of this process is refused, and the window lists name the target's windows.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>

#include "app/computer_use/accessibility_reader/atspi_reader_fixture.hpp"
#include "app/computer_use/window_resolution/sky_light_window_list_reader.hpp"
#include "app/computer_use/window_resolution/target_window_record.hpp"
#include "app/computer_use/window_resolution/window_record.hpp"
#include "app/computer_use/window_resolution/window_resolver.hpp"
#include "foundation/json/json_text.hpp"
#include "platform/desktop/window_levels.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace wayfern {
namespace {

// Resolution walks a real tree over D-Bus, which takes seconds on a loaded machine.
constexpr auto kResolutionBudget = std::chrono::seconds(20);

class AtspiWindowResolverTest : public AtspiReaderFixture {
 protected:
  InspectResult<platform::AccessibilityElement> resolve(std::uint32_t windowID) {
    const MacOSComputerWindowResolver resolver(*desktop_, *client_, clock_);
    return resolver.resolveWindowElement(windowID, clock_.now() + kResolutionBudget);
  }
  std::optional<std::string> textOf(const platform::AccessibilityElement& element, std::string_view attribute) {
    const auto value = client_->copyAttributeValue(element, attribute);
    if (!value || value->as<std::string>() == nullptr) return std::nullopt;
    return *value->as<std::string>();
  }
  // The number of the window the target opened, from its "ok opened NAME XID" answer.
  std::uint32_t openedWindow(const std::string& command) {
    const auto answer = target_->command(command);
    EXPECT_TRUE(answer) << answer.error();
    if (!answer) return 0;
    const auto space = answer->rfind(' ');
    EXPECT_TRUE(answer->starts_with("ok opened ") && space != std::string::npos) << *answer;
    return static_cast<std::uint32_t>(std::stoul(answer->substr(space + 1)));
  }
  static std::string describe(const InspectResult<platform::AccessibilityElement>& resolved) {
    return resolved ? "an element" : foundation::writeJson(resolved.error().jsonValue()).value_or("?");
  }
};

TEST_F(AtspiWindowResolverTest, TheMainWindowAndADialogResolveToTheirAccessibilityWindows) {
  const auto main = resolve(windowID_);
  ASSERT_TRUE(main) << describe(main);
  EXPECT_EQ(textOf(*main, "AXTitle"), "Target main");

  const auto dialogID = openedWindow("dialog main confirm");
  ASSERT_NE(dialogID, 0u);
  const auto record = readTargetWindow(*desktop_, dialogID);
  ASSERT_TRUE(record) << foundation::writeJson(record.error().jsonValue()).value_or("?");
  EXPECT_EQ(record->processID, target_->processID());
  EXPECT_EQ(record->kind, ComputerRelatedWindowKind::dialog) << "a modal dialog is at the modal panel level";
  InspectResult<platform::AccessibilityElement> dialog = std::unexpected(ComputerInspectFailure(
      ComputerInspectFailure::Case::accessibilityWindowMissing, dialogID));
  // The dialog maps before its element reaches the tree.
  ASSERT_TRUE(posted_.runUntil([&] { return (dialog = resolve(dialogID)).has_value(); })) << describe(dialog);
  EXPECT_EQ(textOf(*dialog, "AXTitle"), "Confirm");
  EXPECT_NE(*dialog, *main);
}

TEST_F(AtspiWindowResolverTest, AnOpenMenuWindowResolvesToItsMenu) {
  const auto button = find("AXButton", std::nullopt, "Menu");
  ASSERT_TRUE(button);
  click(*button);
  std::optional<MacOSComputerWindowRecord> menuWindow;
  const auto findMenuWindow = [&] {
    const auto listed = MacOSComputerWindowRecord::listWindows(*desktop_, target_->processID(), true);
    if (!listed) return false;
    const auto found = std::ranges::find_if(*listed, [](const MacOSComputerWindowRecord& record) {
      return record.isOnScreen && record.layer == platform::kPopUpMenuWindowLevel && record.bounds.width >= 10;
    });
    if (found == listed->end()) return false;
    menuWindow = *found;
    return true;
  };
  ASSERT_TRUE(posted_.runUntil(findMenuWindow)) << "the menu never showed";
  const auto lists = MacOSComputerSkyLightWindowListReader::init(*desktop_);
  ASSERT_TRUE(lists);
  const auto managed = lists->windowNumbers();
  ASSERT_TRUE(managed);
  EXPECT_TRUE(managed->contains(windowID_));
  EXPECT_FALSE(managed->contains(menuWindow->windowID)) << "a menu is on no managed space";
  std::optional<platform::AccessibilityElement> shown;
  ASSERT_TRUE(posted_.runUntil([&] { return (shown = find("AXMenu")).has_value(); })) << "the menu is not in the tree";
  const auto shownFrame = reader(false).readFrameRequired(*shown);
  ASSERT_TRUE(shownFrame);
  const platform::DesktopRect windowFrame{menuWindow->bounds.x, menuWindow->bounds.y, menuWindow->bounds.width,
                                          menuWindow->bounds.height};
  if (shownFrame->intersection(windowFrame).width == 0) {
    GTEST_SKIP() << "the accessibility backend gives the menu a frame apart from its window's";
  }
  const auto menu = resolve(menuWindow->windowID);
  ASSERT_TRUE(menu) << describe(menu);
  EXPECT_EQ(textOf(*menu, "AXRole"), "AXMenu");
}

TEST_F(AtspiWindowResolverTest, TwinWindowsNoTitleOrSizeTellsApartFailSayingWhy) {
  const auto first = target_->openWindow("first", "Twin");
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(target_->openWindow("second", "Twin"));
  InspectResult<platform::AccessibilityElement> twin = resolve(*first);
  // Until both are in the tree the one there may resolve.
  const auto failsWithReasons = [&] {
    twin = resolve(*first);
    return !twin && !twin.error().reasons.empty();
  };
  ASSERT_TRUE(posted_.runUntil(failsWithReasons)) << describe(twin);
  EXPECT_EQ(twin.error().kind, ComputerInspectFailure::Case::accessibilityWindowEnumerationIncomplete);
  const auto rendered = describe(twin);
  RecordProperty("failure", rendered);
  EXPECT_NE(rendered.find(R"(2 windows have the title \"Twin\" and the size )"), std::string::npos) << rendered;
  EXPECT_NE(rendered.find(std::to_string(*first)), std::string::npos) << "the windows are listed: " << rendered;
}

TEST_F(AtspiWindowResolverTest, AWindowOfThisProcessIsRefused) {
  auto connection = platform::XcbConnection::open(session_->displayName());
  ASSERT_TRUE(connection) << connection.error().describe();
  const xcb_window_t own = xcb_generate_id((*connection)->raw());
  xcb_create_window((*connection)->raw(), XCB_COPY_FROM_PARENT, own, (*connection)->root(), 10, 10, 200, 100, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_map_window((*connection)->raw(), own);
  (*connection)->flush();
  const auto known = [&] { return !desktop_->copyWindowRecords(own).value_or(platform::WindowRecordList{}).empty(); };
  ASSERT_TRUE(posted_.runUntil(known)) << "the window never reached the server";
  const auto refused = resolve(own);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ComputerInspectFailure::Case::selfApplicationUnsupported);
  EXPECT_EQ(refused.error().windowID, own);
}

TEST_F(AtspiWindowResolverTest, TheWindowListsNameTheTargetsWindows) {
  const auto listed = MacOSComputerWindowRecord::listWindows(*desktop_, target_->processID(), false);
  ASSERT_TRUE(listed) << foundation::writeJson(listed.error().jsonValue()).value_or("?");
  const auto main = std::ranges::find(*listed, windowID_, &MacOSComputerWindowRecord::windowID);
  ASSERT_NE(main, listed->end());
  EXPECT_EQ(main->processID, target_->processID());
  EXPECT_EQ(main->title, "Target main");
  EXPECT_TRUE(main->isOnScreen);
  EXPECT_GT(main->bounds.width, 0);
  EXPECT_EQ(main->layer, platform::kNormalWindowLevel);

  const auto reader = MacOSComputerSkyLightWindowListReader::init(*desktop_);
  ASSERT_TRUE(reader);
  const auto managed = reader->windowNumbers();
  ASSERT_TRUE(managed) << foundation::writeJson(managed.error().jsonValue()).value_or("?");
  EXPECT_TRUE(managed->contains(windowID_));

  // A minimised window is listed still, off screen.
  ASSERT_TRUE(target_->expectOk("minimize main"));
  const auto isOffScreen = [&] {
    const auto again = MacOSComputerWindowRecord::listWindows(*desktop_, target_->processID(), true);
    if (!again) return false;
    const auto found = std::ranges::find(*again, windowID_, &MacOSComputerWindowRecord::windowID);
    return found != again->end() && !found->isOnScreen && !found->title;
  };
  EXPECT_TRUE(posted_.runUntil(isOffScreen)) << "the minimised window is not listed off screen";
}

}  // namespace
}  // namespace wayfern
