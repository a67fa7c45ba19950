// The names a screen reader reads in our windows, as a person meets them: the home window listing the
// conversation of a companion opened beside mousepad, the conversation window and Settings open together,
// every accessible of ours walked over AT-SPI. A name may not be a toolkit's class name or the application id, and nothing a
// person acts on (or a window) may be unnamed.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/accessibility/atspi/atspi_names.hpp"
#include "tests/front_door/testing/front_door_desktop.hpp"

namespace wayfern::front_door {
namespace {

using foundation::Json;

// What a screen reader read of one accessible: its role, name and the accessibles above it.
struct ReadAccessible {
  std::string role;
  std::string name;
  std::string path;
  int depth = 0;
};

std::ostream& operator<<(std::ostream& out, const ReadAccessible& read) {
  return out << read.role << " \"" << read.name << "\" in " << (read.path.empty() ? "(the application)" : read.path);
}

// Roles a person acts on or moves between: each needs a name that says what it is.
const std::set<std::string>& rolesNeedingNames() {
  static const std::set<std::string> roles{
      "push button", "toggle button",  "check box", "radio button", "entry",     "password text", "combo box",
      "menu item",   "check menu item", "radio menu item", "menu",   "menu bar",  "page tab",      "page tab list",
      "list",        "list box",       "list item", "slider",       "spin button", "link",        "tree",
      "tree table",  "table",          "switch",    "frame",        "dialog",    "window",        "alert"};
  return roles;
}

// A name that is a toolkit's, the web engine's or our own class name (GtkSearchEntry, WebKitWebView,
// CtCompanionHosting) or the application id: what GTK reads out where no name was given.
bool isInternalName(const std::string& name) {
  static const std::regex className("(Ct|WebKit)[A-Z][A-Za-z0-9]*");
  return name == "ai.corvane.talvo" || platform::isToolkitClassName(name) || std::regex_match(name, className);
}

// The parts GTK 4.8 builds inside its own composite widgets, named by their class in every application,
// which an application cannot name: a scrolled window's bars and their ranges, a paned's handle, and a
// drop-down's button with its page, row and arrow: each with the role of an accessible above it (empty:
// anywhere).
bool isToolkitPart(const ReadAccessible& read) {
  static const std::vector<std::pair<std::string, std::string>> parts{
      {"GtkScrollbar", "scroll pane"},   {"GtkRange", "scroll bar"},         {"GtkPanedHandle", ""},
      {"GtkToggleButton", "combo box"}, {"GtkStackPage", "combo box"},      {"GtkListItemWidget", "combo box"},
      {"GtkBuiltinIcon", "combo box"}};
  return std::ranges::any_of(parts, [&](const auto& part) {
    return read.name == part.first && (part.second.empty() || read.path.find(part.second + " \"") != std::string::npos);
  });
}

// A row is read by its words: the name of any accessible inside it (GTK 4.8 names no list view's row).
bool rowReadByItsWords(const std::vector<ReadAccessible>& walked, std::size_t row) {
  for (std::size_t inside = row + 1; inside < walked.size() && walked[inside].depth > walked[row].depth; ++inside) {
    if (!walked[inside].name.empty()) return true;
  }
  return false;
}

class AccessibleNamesThroughTheFrontDoor : public FrontDoorDesktop {
 protected:
  static void SetUpTestSuite() { startFrontDoor({}); }

  // Every accessible of the application as a screen reader walks it (testing/accessible_names.py).
  std::vector<ReadAccessible> walkOurAccessibles(std::string* why) const {
    const std::vector<std::string> arguments{foundation::testing::buildPath("CT_ACCESSIBLE_NAMES"),
                                             std::to_string(app_->processID())};
    std::vector<ReadAccessible> walked;
    const auto printed = wayfern::testing::outputOnDesktop(*session_, "/usr/bin/python3", arguments, why);
    std::vector<std::string> above;  // the steps down to the line read last
    for (std::size_t start = 0; printed && start < printed->size();) {
      const auto end = std::min(printed->find('\n', start), printed->size());
      if (const auto read = foundation::readJson(std::string_view(*printed).substr(start, end - start))) {
        const auto text = [](const std::string* given) { return given ? *given : std::string(); };
        const auto* depth = read->find("depth");
        ReadAccessible accessible{.role = text(read->findString("role")), .name = text(read->findString("name")), .path = {},
                                  .depth = depth && depth->ifInteger() ? int(*depth->ifInteger()) : 0};
        above.resize(std::min(above.size(), std::size_t(accessible.depth)));
        for (const std::string& step : above) accessible.path += (accessible.path.empty() ? "" : " > ") + step;
        above.push_back(accessible.role + " \"" + accessible.name + "\"");
        walked.push_back(std::move(accessible));
      }
      start = end + 1;
    }
    return walked;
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
  // window's search and list of conversations, Settings' General page.
  const std::vector<std::pair<std::string, std::string>> shown{
      {"frame", "Corvane Talvo"},         {"frame", "Settings"},
      {"frame", "Conversation"},          {"frame", "Companion for Mousepad"},
      {"push button", "New Task"},        {"entry", "Search conversations"},
      {"list", "Conversations"},          {"push button", "General"}};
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
  for (std::size_t index = 0; index < walked.size(); ++index) {
    const ReadAccessible& read = walked[index];
    EXPECT_FALSE(isInternalName(read.name) && !isToolkitPart(read)) << "an internal name is read: " << read;
    const bool unnamed = read.name.empty() && !(read.role == "list item" && rowReadByItsWords(walked, index));
    EXPECT_FALSE(unnamed && rolesNeedingNames().contains(read.role)) << "an unnamed control: " << read;
  }
}

}  // namespace
}  // namespace wayfern::front_door
