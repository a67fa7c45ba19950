// The names a screen reader reads in our windows, as a person meets them: the home window listing the
// conversation of a companion opened beside mousepad, the conversation window and Settings open together,
// every accessible of ours walked over AT-SPI. A name may not be a toolkit's class name or the application id, and nothing a
// person acts on or moves between (a window, a list row, a scroll bar) may be unnamed
// (platform/accessibility/atspi/testing/screen_reader_names.hpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/accessibility/atspi/testing/screen_reader_names.hpp"
#include "tests/front_door/testing/front_door_desktop.hpp"

namespace wayfern::front_door {
namespace {

using platform::testing::ReadAccessible;

class AccessibleNamesThroughTheFrontDoor : public FrontDoorDesktop {
 protected:
  static void SetUpTestSuite() { startFrontDoor({}); }

  // Every accessible of the application as a screen reader walks it (testing/accessible_names.py).
  std::vector<ReadAccessible> walkOurAccessibles(std::string* why) const {
    const std::vector<std::string> arguments{foundation::testing::buildPath("CT_ACCESSIBLE_NAMES"),
                                             std::to_string(app_->processID())};
    const auto printed = wayfern::testing::outputOnDesktop(*session_, "/usr/bin/python3", arguments, why);
    return printed ? platform::testing::readAccessibleWalk(*printed) : std::vector<ReadAccessible>{};
  }
  // Our windows, read until each of `shown` (a role and a name) is among them: a window's tree fills as
  // it maps and its content comes.
  std::vector<ReadAccessible> walkOnceShown(const std::vector<std::pair<std::string, std::string>>& shown, std::string* why) const {
    std::vector<ReadAccessible> walked;
    wayfern::testing::pumpUntil(
        [&] {
          walked = walkOurAccessibles(why);
          return std::ranges::all_of(shown, [&](const auto& expected) {
            return std::ranges::any_of(walked, [&](const ReadAccessible& read) {
              return read.role == expected.first && read.name == expected.second;
            });
          });
        });
    return walked;
  }
};

TEST_F(AccessibleNamesThroughTheFrontDoor, EveryWindowAndControlOfOursIsNamedInThePersonsWords) {
  const auto editor = startApplication("/usr/bin/mousepad", {"--disable-server"});
  ASSERT_TRUE(editor && editor->window());
  ASSERT_NO_FATAL_FAILURE(place(editor->window(), 700, 120, 560, 700));
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(editor->window()));
  // A conversation of the companion's, which the home window then lists among its recent conversations.
  const std::string request = "A request the home window lists";
  ASSERT_TRUE(send(request, Composer::clicked));
  const std::uint32_t home = app_->homeWindow();
  ASSERT_TRUE(accessibleCentre(home, "label", request)) << "the home window lists no recent conversation";
  // Settings from the home window's toolbar, the conversation window as the status menu's recent
  // conversations open it (an action other programs on the session bus reach too).
  ASSERT_TRUE(clickAccessible(home, "push button", "Settings")) << "no Settings button in the home window";
  ASSERT_TRUE(wayfern::testing::runOnDesktop(*session_, "/usr/bin/gdbus",
                                             {"call", "--session", "--dest", "ai.corvane.talvo", "--object-path", "/ai/corvane/talvo",
                                              "--method", "org.gtk.Actions.Activate", "open-conversation", "[]", "{}"}));

  // The windows, and in them what a person meets first: the companion's New Task, the conversation
  // window's search and list of conversations, Settings' General page, and the dividers a person drags.
  const std::vector<std::pair<std::string, std::string>> shown{
      {"frame", "Corvane Talvo"},         {"frame", "Settings"},
      {"frame", "Conversation"},          {"frame", "Companion for Mousepad"},
      {"push button", "New Task"},        {"entry", "Search conversations"},
      {"list", "Conversations"},          {"push button", "General"},
      {"separator", "Conversation list divider"}, {"separator", "Settings page list divider"}};
  std::string why;
  const auto walked = walkOnceShown(shown, &why);
  screenshot("accessible-names.png");
  ASSERT_FALSE(walked.empty()) << "the application shows no accessibles: " << why;
  const ReadAccessible& application = walked.front();
  EXPECT_EQ(application.role, "application");
  EXPECT_EQ(application.name, "Corvane Talvo") << "the application is not read by its display name";
  for (const auto& [role, name] : shown) {
    EXPECT_TRUE(std::ranges::any_of(walked, [&](const ReadAccessible& read) { return read.role == role && read.name == name; }))
        << "nothing of ours is read as " << role << " \"" << name << "\"";
  }
  EXPECT_TRUE(std::ranges::any_of(walked, [&](const ReadAccessible& read) {
    return read.role == "push button" && read.name.starts_with(request + " ");
  })) << "the recent conversation's row is not read by its title and time";
  for (const ReadAccessible& read : platform::testing::unreadableByName(walked)) ADD_FAILURE() << "not read in words: " << read;

  // Settings' other pages as a person opens them from its sidebar, each read by its title as it scrolls.
  const std::uint32_t settings = app_->windowTitled("Settings");
  ASSERT_NE(settings, 0u);
  for (const char* page : {"Account", "Personalization", "Archived Conversations", "Skills & MCP Servers"}) {
    SCOPED_TRACE(page);
    ASSERT_TRUE(clickAccessible(settings, "push button", page));
    const auto pageWalked = walkOnceShown({{"scroll pane", page}}, &why);
    EXPECT_TRUE(std::ranges::any_of(pageWalked, [&](const ReadAccessible& read) { return read.role == "scroll pane" && read.name == page; }))
        << "the page is not read by its title: " << why;
    for (const ReadAccessible& read : platform::testing::unreadableByName(pageWalked)) ADD_FAILURE() << "not read in words: " << read;
  }
}

}  // namespace
}  // namespace wayfern::front_door
