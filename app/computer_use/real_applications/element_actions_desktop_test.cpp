// Clicks and scrolls on elements of Debian applications' windows: a default click is the control's own
// accessibility action (GTK 3 buttons, check boxes and menu items), which acts behind the user's back;
// an element scroll moves the element's scroll area through its scroll bar (GTK 3 and GTK 4), the
// pointer left where it is. End states are the applications' exit statuses and values read over AT-SPI.
#include <sys/wait.h>

#include <fstream>

#include "app/computer_use/element_visibility/element_accessibility_scroll.hpp"
#include "app/computer_use/real_applications/testing/real_application_fixture.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using platform::AccessibilityElement;

// The exit status of a child that has ended and is not reaped yet (its last stat field); nothing while
// it runs.
std::optional<int> endedExitStatus(std::int32_t processID) {
  std::ifstream file("/proc/" + std::to_string(processID) + "/stat");
  std::string line;
  if (!std::getline(file, line)) return std::nullopt;
  const auto name = line.rfind(')');
  if (name == std::string::npos || line.size() < name + 3 || line[name + 2] != 'Z') return std::nullopt;
  const auto status = std::stoi(line.substr(line.rfind(' ') + 1));
  return WIFEXITED(status) ? std::optional(WEXITSTATUS(status)) : std::nullopt;
}

class ElementActionsOnTheDesktopTest : public RealApplicationOnTheDesktopTest {
 protected:
  std::optional<std::string> text(const AccessibilityElement& element, std::string_view attribute) {
    const auto value = client_->copyAttributeValue(element, attribute);
    return value && value->as<std::string>() != nullptr ? std::optional(*value->as<std::string>()) : std::nullopt;
  }
  double number(const AccessibilityElement& element, std::string_view attribute) {
    const auto value = client_->copyAttributeValue(element, attribute);
    return value && value->as<double>() != nullptr ? *value->as<double>() : -1;
  }
  std::vector<AccessibilityElement> children(const AccessibilityElement& element) {
    const auto value = client_->copyAttributeValue(element, "AXChildren");
    return value ? value->elementArray().value_or(std::vector<AccessibilityElement>{}) : std::vector<AccessibilityElement>{};
  }

  // Every element below `root` that `matches`, depth first.
  template <typename Matches>
  void collect(const AccessibilityElement& root, const Matches& matches, std::vector<AccessibilityElement>& found, int depth = 0) {
    for (const auto& child : children(root)) {
      if (matches(child)) found.push_back(child);
      if (depth < 40) collect(child, matches, found, depth + 1);
    }
  }

  // The window's scroll area with the longest content to scroll vertically (the smallest increment).
  std::optional<AccessibilityElement> mainScrollArea() {
    std::vector<AccessibilityElement> areas;
    collect(frame_, [&](const AccessibilityElement& element) {
      return text(element, "AXRole") == "AXScrollArea" && client_->copyAttributeValue(element, "AXVerticalScrollBar");
    }, areas);
    std::optional<AccessibilityElement> longest;
    double least = 0;
    for (const auto& area : areas) {
      const double increment = number(verticalBar(area), "AXValueIncrement");
      if (increment > 0 && (!longest || increment < least)) {
        least = increment;
        longest = area;
      }
    }
    return longest;
  }

  AccessibilityElement verticalBar(const AccessibilityElement& area) {
    return *client_->copyAttributeValue(area, "AXVerticalScrollBar")->as<AccessibilityElement>();
  }
};

// A dialog's controls clicked in order by the description the observation gives them, each by a program
// of its own (the observation after a click names the controls as they are then).
struct DialogCase {
  std::string name;
  std::vector<std::string> arguments;
  std::vector<std::string> clicks;
  int exitStatus;
  friend void PrintTo(const DialogCase& dialog, std::ostream* out) { *out << dialog.name; }
};

class ClicksDialogControlsOnTheDesktopTest : public ElementActionsOnTheDesktopTest,
                                             public ::testing::WithParamInterface<DialogCase> {};

TEST_P(ClicksDialogControlsOnTheDesktopTest, ThroughTheirOwnActions) {
  const auto terms = temporary_.path() / "terms.txt";
  std::ofstream(terms) << "Terms of use\n";
  auto arguments = GetParam().arguments;
  for (auto& argument : arguments) {
    if (argument == "TERMS") argument = terms.string();
  }
  const auto window = launch("/usr/bin/zenity", arguments);
  ASSERT_FALSE(HasFatalFailure());
  const auto before = desktop_->mouseLocation();
  int clicked = 0;
  for (const auto& control : GetParam().clicks) {
    const auto answer = programOn(window,
                                  "const observed = await w.inspect({ emit: false });\n"
                                  "const control = observed.nodes.find((node) => String(node.description).includes(" +
                                      foundation::writeJson(foundation::Json(control)).value() + "));\n"
                                  "await w.click(control);\n"
                                  "emit('clicked ' + JSON.stringify(control.description));\n");
    RecordProperty("click" + std::to_string(++clicked), joined(answer));
    ASSERT_TRUE(anyContains(answer, "clicked ")) << control << "\n" << joined(answer);
  }
  std::optional<int> status;
  EXPECT_TRUE(posted_.runUntil([&] { return (status = endedExitStatus(window.processID)).has_value(); }, kWaitLimit))
      << "the dialog is still open";
  EXPECT_EQ(status, GetParam().exitStatus);
  EXPECT_EQ(desktop_->mouseLocation(), before) << "a click moved the pointer";
}

INSTANTIATE_TEST_SUITE_P(
    Zenity, ClicksDialogControlsOnTheDesktopTest,
    ::testing::Values(DialogCase{"questionYes", {"--question", "--text", "Proceed?"}, {"button “Yes”"}, 0},
                      DialogCase{"questionNo", {"--question", "--text", "Proceed?"}, {"button “No”"}, 1},
                      // OK stays insensitive until the box is checked.
                      DialogCase{"termsAccepted",
                                 {"--text-info", "--filename", "TERMS", "--checkbox", "I read and accept the terms"},
                                 {"checkbox “I read and accept the terms”", "button “OK”"},
                                 0}),
    [](const auto& parameter) { return parameter.param.name; });

// A menu of the menu bar opens on its press, and the observation then holds its items: Edit > Select
// All selects the document's text, behind the user's back.
TEST_F(ElementActionsOnTheDesktopTest, OpensAMenuAndClicksItsItem) {
  constexpr std::string_view kText = "notes kept in a file";
  const auto file = temporary_.path() / "notes.txt";
  std::ofstream(file) << kText;
  const auto window = launch("/usr/bin/mousepad", {file.string()});
  ASSERT_FALSE(HasFatalFailure());
  std::vector<AccessibilityElement> editors;
  collect(frame_, [&](const AccessibilityElement& element) { return text(element, "AXRole") == "AXTextArea"; }, editors);
  ASSERT_EQ(editors.size(), 1U);
  ASSERT_EQ(text(editors.front(), "AXSelectedText"), "");
  const auto before = desktop_->mouseLocation();
  const auto answer = programOn(window,
                                "const described = (observed, start) => observed.nodes.find((node) => String(node.description).startsWith(start));\n"
                                "await w.click(described(await w.inspect({ emit: false }), 'menu “Edit'));\n"
                                "const item = described(await w.inspect({ emit: false }), 'menu item “Select All');\n"
                                "await w.click(item);\n"
                                "emit('clicked ' + JSON.stringify(item.description));\n");
  ASSERT_TRUE(anyContains(answer, "clicked ")) << joined(answer);
  EXPECT_TRUE(posted_.runUntil([&] { return text(editors.front(), "AXSelectedText") == kText; }, kWaitLimit))
      << "Edit > Select All selected " << text(editors.front(), "AXSelectedText").value_or("nothing readable") << "\n"
      << joined(answer);
  EXPECT_EQ(desktop_->mouseLocation(), before) << "the click moved the pointer";
}

struct ScrolledApplication {
  std::string name;
  std::string path;
  bool opensLongFile;
  // The program's expression of the node of `observed` that holds its long content.
  std::string content;
  friend void PrintTo(const ScrolledApplication& application, std::ostream* out) { *out << application.path; }
};

class ScrollsRealApplicationsOnTheDesktopTest : public ElementActionsOnTheDesktopTest,
                                                public ::testing::WithParamInterface<ScrolledApplication> {
 protected:
  RealApplicationWindow start() {
    std::vector<std::string> arguments;
    if (GetParam().opensLongFile) {
      const auto file = temporary_.path() / "long.txt";
      std::ofstream lines(file);
      for (int line = 1; line <= 2000; ++line) lines << "line number " << line << "\n";
      arguments.push_back(file.string());
    }
    return launch(GetParam().path, arguments);
  }
};

TEST_P(ScrollsRealApplicationsOnTheDesktopTest, MovesTheContentsScrollBarByTheDistance) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  std::optional<AccessibilityElement> area;
  ASSERT_TRUE(posted_.runUntil([&] { return (area = mainScrollArea()).has_value(); }));
  const auto contents = client_->copyAttributeValue(*area, "AXContents");
  ASSERT_TRUE(contents && contents->elementArray() && !contents->elementArray()->empty());
  const auto content = contents->elementArray()->front();
  const auto bar = verticalBar(*area);
  const double increment = number(bar, "AXValueIncrement");
  ASSERT_GT(increment, 0) << "the content fits its viewport";
  const auto pointer = desktop_->mouseLocation();

  const auto scrolls = reader(false);
  constexpr double kDistance = 300;
  using Outcome = MacOSComputerElementAccessibilityScroll::Outcome;
  using Direction = ComputerAccessibilityPageScrollDirection;
  EXPECT_EQ(MacOSComputerElementAccessibilityScroll::scroll(content, Direction::up, kDistance, scrolls), Outcome::atEnd);
  const double top = number(bar, "AXValue");
  EXPECT_EQ(top, 0);
  ASSERT_EQ(MacOSComputerElementAccessibilityScroll::scroll(content, Direction::down, kDistance, scrolls), Outcome::moved);
  EXPECT_NEAR((number(bar, "AXValue") - top) / increment, kDistance, 1) << "points scrolled";
  EXPECT_EQ(desktop_->mouseLocation(), pointer) << "the scroll moved the pointer";
}

// The long content scrolled by a program two pages down: its scroll bar moves, the pointer does not.
TEST_P(ScrollsRealApplicationsOnTheDesktopTest, ScrollsItsContentByPagesBehindTheUsersBack) {
  const auto window = start();
  ASSERT_FALSE(HasFatalFailure());
  std::optional<AccessibilityElement> area;
  ASSERT_TRUE(posted_.runUntil([&] { return (area = mainScrollArea()).has_value(); }));
  const auto bar = verticalBar(*area);
  const auto pointer = desktop_->mouseLocation();
  const auto answer = programOn(window,
                                "const observed = await w.inspect({ emit: false });\n"
                                "const content = " + GetParam().content + ";\n"
                                "await w.scroll(content, 'down', 2);\n"
                                "emit('scrolled ' + JSON.stringify(content.description));\n");
  ASSERT_TRUE(anyContains(answer, "scrolled ")) << joined(answer);
  EXPECT_GT(number(bar, "AXValue"), 0) << joined(answer);
  EXPECT_EQ(desktop_->mouseLocation(), pointer) << "the scroll moved the pointer";
}

INSTANTIATE_TEST_SUITE_P(Applications, ScrollsRealApplicationsOnTheDesktopTest,
                         ::testing::Values(ScrolledApplication{"mousepad", "/usr/bin/mousepad", true,
                                                               "observed.nodes.find((node) => String(node.description)"
                                                               ".includes('text area \u201cline number 1'))"},
                                           // Its character grid has no name: the largest scroll area shown holds it.
                                           ScrolledApplication{"gnomeCharacters", "/usr/bin/gnome-characters", false,
                                                               "observed.nodes.filter((node) => String(node.description)"
                                                               ".startsWith('scroll area') && node.bounds && !node.visibility)"
                                                               ".sort((one, other) => other.bounds.width * other.bounds.height"
                                                               " - one.bounds.width * one.bounds.height)[0]"}),
                         [](const auto& parameter) { return parameter.param.name; });

}  // namespace
}  // namespace wayfern
