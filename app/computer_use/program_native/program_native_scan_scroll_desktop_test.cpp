// On a display of the test's own: a desktop program's region read of the target program's long list,
// scrolled in the foreground (GTK 4 takes no sent wheel buttons) and read by recognition, page by page.
#include <sys/stat.h>

#include <thread>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "app/computer_use/accessibility_reader/atspi_reader_fixture.hpp"
#include "app/computer_use/pointer_input/xtest_event_operations.hpp"
#include "app/computer_use/program_native/computer_program_desktop_natives.hpp"
#include "app/computer_use/program_native/computer_program_native_router.hpp"
#include "app/computer_use/program_native/computer_program_router_natives.hpp"
#include "app/computer_use/program_native/testing/desktop_call.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/accessibility/atspi/testing/real_application.hpp"
#include "platform/desktop/window_list_shareable_content.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
class ProgramRegionReadOnTheDesktopTest : public AtspiReaderFixture {
 protected:
  void SetUp() override {
    AtspiReaderFixture::SetUp();
    if (HasFatalFailure()) return;
    ::chmod(directory_.path().c_str(), 0700);
    auto natives = ComputerProgramDesktopNatives::open(
        {.displayName = session_->displayName(), .sessionBusAddress = session_->sessionBusAddress(), .post = posted_.poster(),
         .applicationDirectories = {}, .launchEnvironment = {}, .applicationDescriptions = AgentApplicationDescriptionCatalog{},
         .artifactRoot = directory_.path() / "Computer"},
        io_.get_executor(), clock_, blocking_);
    ASSERT_TRUE(natives) << natives.error();
    natives_ = std::move(*natives);
  }
  void TearDown() override {
    if (natives_) testing::driveDesktopCall(io_, posted_, natives_->routing().releaseAll(), std::chrono::seconds(20), "the stop");
    natives_.reset();
    AtspiReaderFixture::TearDown();
  }

  // The list window and its frame once the window manager lists it.
  std::pair<std::uint32_t, platform::DesktopRect> openedList(int rows) {
    const auto opened = target_->command("open-scrolled rows " + std::to_string(rows) + " Rows");
    EXPECT_TRUE(opened) << opened.error();
    if (!opened) return {};
    const auto windowID = static_cast<std::uint32_t>(std::stoul(opened->substr(opened->rfind(' ') + 1)));
    for (const auto giveUp = std::chrono::steady_clock::now() + kWaitLimit;
         std::chrono::steady_clock::now() < giveUp;) {
      if (const auto windows = platform::shareableWindowsOfList(desktop_->copyWindowListDescriptions(false))) {
        for (const auto& window : *windows) {
          if (window.windowID == windowID) return {windowID, window.frame};
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the window manager never listed window " << windowID;
    return {};
  }

  // The list without its scroll bar, scrolled at its centre.
  ComputerProgramNativeResult readRegion(std::uint32_t windowID, const platform::DesktopRect& frame, int maxScrolls) {
    return readRegion(windowID, frame.width - 24, frame.height, maxScrolls);
  }

  // The region from the window's top left, `width` by `height`, scrolled at its centre.
  ComputerProgramNativeResult readRegion(std::uint32_t windowID, double width, double height, int maxScrolls) {
    const foundation::Json arguments = foundation::JsonObject{
        {"windowId", windowID},
        {"direction", "down"},
        {"source", "ocr"},
        {"maxScrolls", maxScrolls},
        {"timeoutMs", 60000},
        {"region", foundation::JsonObject{{"kind", "pointer"},
                                   {"bounds", foundation::JsonObject{{"x", 0}, {"y", 0}, {"width", width}, {"height", height}}},
                                   {"point", foundation::JsonObject{{"x", width / 2}, {"y", height / 2}}},
                                   {"delivery", "foregroundOnly"}}},
    };
    return testing::driveDesktopCall(io_, posted_,
                                     natives_->router().dispatchNativeCall("readRegion", arguments,
                                                                           foundation::JsonObject{{"windowId", windowID}, {"binding", nullptr}},
                                                                           {ComputerToolCallScope::debug()}),
                                     std::chrono::seconds(90), "the region read");
  }

  // A zenity list dialog of `rows` rows, 420 x 640, and its window once the window manager lists it; the
  // dialog runs while `dialog` holds it.
  struct ListDialog {
    std::unique_ptr<platform::testing::RealApplication> application;
    std::uint32_t windowID = 0;
    platform::DesktopRect frame;
  };
  void openListDialog(int rows, const std::string& title, ListDialog& dialog) {
    std::vector<std::string> arguments{"--list", "--title=" + title, "--column=Row", "--width=420", "--height=640"};
    for (const auto& row : rowNames(rows)) arguments.push_back(row);
    auto application = platform::testing::RealApplication::start(*session_, "/usr/bin/zenity", arguments);
    ASSERT_TRUE(application) << application.error();
    dialog.application = std::move(*application);
    // Its rows are in the list once the accessibility tree holds its window.
    ASSERT_TRUE(dialog.application->findWindow(*client_, title, std::chrono::seconds(30)));
    ASSERT_TRUE(posted_.runUntil(
        [&] {
          const auto windows = platform::shareableWindowsOfList(desktop_->copyWindowListDescriptions(false));
          for (const auto& window : windows.value_or(std::vector<platform::ShareableWindow>{})) {
            if (window.ownerProcessID != dialog.application->processID()) continue;
            dialog.windowID = window.windowID;
            dialog.frame = window.frame;
          }
          return dialog.windowID != 0;
        },
        std::chrono::seconds(10)));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }

  // The window scrolled to its end at (x, y), then `clicksBack` wheel clicks back up: a scan from there
  // reaches the list's end within a few pages.
  void scrollNearTheEnd(std::uint32_t windowID, double x, double y, std::int64_t clicksBack) {
    const auto scroll = [&](std::int64_t deltaY) {
      const foundation::Json arguments = foundation::JsonObject{
          {"windowId", windowID},
          {"delivery", "foregroundOnly"},
          {"actions", foundation::JsonArray{foundation::JsonObject{
                          {"operation", "scroll"}, {"point", foundation::JsonObject{{"x", x}, {"y", y}}}, {"deltaX", 0}, {"deltaY", deltaY}}}}};
      const auto scrolled = testing::driveDesktopCall(
          io_, posted_,
          natives_->router().dispatchNativeCall("pointer", arguments, foundation::JsonObject{{"windowId", windowID}, {"binding", nullptr}},
                                                {ComputerToolCallScope::debug()}),
          std::chrono::seconds(30), "the scroll");
      ASSERT_TRUE(scrolled.success) << ComputerProgramNativeResult::renderText(scrolled.value);
      std::this_thread::sleep_for(std::chrono::milliseconds(700));
    };
    constexpr std::int64_t kClick = MacOSComputerXTestEventOperations::kScrollPixelsPerWheelStep;
    // Far more than the whole list: its rows are shorter than a click.
    scroll(2500 * kClick);
    scroll(-clicksBack * kClick);
  }

  // The rows of a scan that started part-way down the list: each once, in order, up to the last.
  static void expectConsecutiveRowsToTheEnd(const std::vector<std::string>& rows, int count, const std::string& shown) {
    ASSERT_GE(rows.size(), 20u) << shown;
    const int first = std::stoi(rows.front().substr(4));
    EXPECT_GT(first, 1) << "the scan started at the list's top: " << shown;
    const auto names = rowNames(count);
    EXPECT_EQ(rows, std::vector<std::string>(names.begin() + (first - 1), names.end())) << shown;
  }

  // The lines of a read's text that start with "Row ".
  static std::vector<std::string> rowsOf(const std::string& text) {
    std::vector<std::string> rows;
    for (std::size_t start = 0; start < text.size();) {
      const auto end = std::min(text.find('\n', start), text.size());
      if (const auto line = text.substr(start, end - start); line.starts_with("Row ")) rows.push_back(line);
      start = end + 1;
    }
    return rows;
  }
  static std::vector<std::string> rowNames(int count) {
    std::vector<std::string> names;
    for (int row = 1; row <= count; ++row) {
      char name[16];
      std::snprintf(name, sizeof name, "Row %04d", row);
      names.emplace_back(name);
    }
    return names;
  }

  boost::asio::io_context io_;
  foundation::BlockingExecutor blocking_{3};
  foundation::testing::TemporaryDirectory directory_;
  std::shared_ptr<ComputerProgramDesktopNatives> natives_;
};

TEST_F(ProgramRegionReadOnTheDesktopTest, ALongListIsReadEveryRowOnceInOrder) {
  const auto [windowID, frame] = openedList(60);
  ASSERT_NE(windowID, 0u);
  // GTK paints a moment after the window maps.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto read = readRegion(windowID, frame, 30);
  ASSERT_TRUE(read.success) << ComputerProgramNativeResult::renderText(read.value);
  const auto* text = read.value.findString("text");
  ASSERT_NE(text, nullptr) << ComputerProgramNativeResult::renderText(read.value);
  EXPECT_EQ(rowsOf(*text), rowNames(60)) << *text;
  EXPECT_GT(*read.value.find("scrollsPerformed")->ifInteger(), 2) << ComputerProgramNativeResult::renderText(read.value);
  // The end of the list, confirmed at the centre and at the four other points, leaves a token.
  EXPECT_NE(read.value.findString("continuation"), nullptr) << ComputerProgramNativeResult::renderText(read.value);
}

// At the end of a long list its last scroll moves the rows less than asked and GTK draws a glow along the
// edge it hit, which fades: the page after the glow is gone shows the same rows in the same places and
// must not be read as a page of its own (its rows stood twice in the text).
TEST_F(ProgramRegionReadOnTheDesktopTest, TheEndOfA2000RowListIsReadEveryRowOnceInOrder) {
  const auto [windowID, frame] = openedList(2000);
  ASSERT_NE(windowID, 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  scrollNearTheEnd(windowID, (frame.width - 24) / 2, frame.height / 2, 20);
  const auto read = readRegion(windowID, frame, 30);
  ASSERT_TRUE(read.success) << ComputerProgramNativeResult::renderText(read.value);
  const auto* text = read.value.findString("text");
  ASSERT_NE(text, nullptr) << ComputerProgramNativeResult::renderText(read.value);
  expectConsecutiveRowsToTheEnd(rowsOf(*text), 2000, ComputerProgramNativeResult::renderText(read.value));
  EXPECT_EQ(*read.value.findString("stopReason"), "screenLimit") << ComputerProgramNativeResult::renderText(read.value);
}

// A Debian application's list read as its whole window: the column's header, the buttons below the list
// and the scroll bar stay where they are while the rows move under them.
TEST_F(ProgramRegionReadOnTheDesktopTest, AGtk3ListDialogReadAsItsWholeWindowGivesEveryRowOnceInOrder) {
  constexpr int kRows = 150;
  ListDialog dialog;
  ASSERT_NO_FATAL_FAILURE(openListDialog(kRows, "Rows of a dialog", dialog));
  const auto [windowID, frame] = std::pair(dialog.windowID, dialog.frame);
  const auto read = readRegion(windowID, frame.width, frame.height, 40);
  ASSERT_TRUE(read.success) << ComputerProgramNativeResult::renderText(read.value);
  const auto* text = read.value.findString("text");
  ASSERT_NE(text, nullptr) << ComputerProgramNativeResult::renderText(read.value);
  EXPECT_EQ(rowsOf(*text), rowNames(kRows)) << ComputerProgramNativeResult::renderText(read.value);
  // Each page after the first joins the one before it at a proven place.
  const auto* pages = read.value.find("pages");
  ASSERT_TRUE(pages != nullptr && pages->ifArray() != nullptr) << ComputerProgramNativeResult::renderText(read.value);
  for (const auto& page : *pages->ifArray()) {
    const auto* continuity = page.findString("continuity");
    if (continuity != nullptr) {
      EXPECT_EQ(*continuity, "confirmed") << ComputerProgramNativeResult::renderText(page);
    }
  }
  // The dialog's standing lines are read once, with the first page.
  std::size_t prompts = 0;
  for (std::size_t at = text->find("Select items from the list below."); at != std::string::npos;
       at = text->find("Select items from the list below.", at + 1)) {
    ++prompts;
  }
  EXPECT_EQ(prompts, 1u) << *text;
}

// The end of a Debian application's 2,000-row list, read as its whole window.
TEST_F(ProgramRegionReadOnTheDesktopTest, TheEndOfAGtk3DialogsListOf2000RowsIsReadEveryRowOnceInOrder) {
  constexpr int kRows = 2000;
  ListDialog dialog;
  ASSERT_NO_FATAL_FAILURE(openListDialog(kRows, "Rows of a long dialog", dialog));
  const auto [windowID, frame] = std::pair(dialog.windowID, dialog.frame);
  scrollNearTheEnd(windowID, frame.width / 2, frame.height / 2, 20);
  const auto read = readRegion(windowID, frame.width, frame.height, 30);
  ASSERT_TRUE(read.success) << ComputerProgramNativeResult::renderText(read.value);
  const auto* text = read.value.findString("text");
  ASSERT_NE(text, nullptr) << ComputerProgramNativeResult::renderText(read.value);
  expectConsecutiveRowsToTheEnd(rowsOf(*text), kRows, ComputerProgramNativeResult::renderText(read.value));
}

}  // namespace
}  // namespace wayfern
