// End to end on a display of the test's own (Xvfb + openbox + the accessibility bus) against Debian
// applications: inspect of a GTK 4, a GTK 3 and a Qt 5 editor's window and of a GTK 3 list dialog of 2,000 rows
// shows what the person sees, and asks the application no more than the level-by-level read of the
// same window does, as a monitor of the bus counts the calls.
#include <gtest/gtest.h>

#include <fstream>

#include "app/computer_use/accessibility_reader/atspi_reader_fixture.hpp"
#include "app/computer_use/inspect/inspect_executor.hpp"
#include "app/computer_use/window_resolution/window_resolver.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/accessibility/atspi/testing/atspi_call_tally.hpp"
#include "platform/accessibility/atspi/testing/real_application.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

const std::vector<std::string> kLevelReadAttributes{"AXRole",  "AXSubrole",  "AXTitle", "AXValue",   "AXEnabled",
                                                    "AXFocused", "AXPosition", "AXSize",  "AXChildren"};

// The whole tree below `root` read level by level, each level in one several-element call: the
// elements read.
std::size_t readByLevels(platform::AccessibilityClient& client, const platform::AccessibilityElement& root) {
  std::vector<platform::AccessibilityElement> level{root};
  std::size_t read = 0;
  while (!level.empty()) {
    std::vector<platform::AccessibilityElement> next;
    for (const auto& values : client.copyMultipleAttributeValuesOfElements(level, kLevelReadAttributes)) {
      if (!values) continue;
      ++read;
      const auto children = values->back().elementArray().value_or(std::vector<platform::AccessibilityElement>{});
      next.insert(next.end(), children.begin(), children.end());
    }
    level = std::move(next);
  }
  return read;
}

void flatten(const std::vector<ComputerInspectElement>& elements, std::vector<const ComputerInspectElement*>& out) {
  for (const auto& element : elements) {
    out.push_back(&element);
    flatten(element.children, out);
  }
}

struct RealWindowCase {
  std::string name;
  std::string program;
  std::vector<std::string> arguments;  // "{document}" stands for the edited document's path
  std::string titlePart;
  std::vector<std::string> shownTexts;  // what the inspect's descriptions hold
  // At most so many calls per element the inspect shows.
  std::size_t callsPerShownElement = 0;
  // At most this share of the level read's calls, the actions of what it shows included.
  double levelReadShare = 0;
  // Added to the program's environment ("NAME=value").
  std::vector<std::string> settings = {};
};

void PrintTo(const RealWindowCase& given, std::ostream* out) { *out << given.name; }

std::vector<std::string> listDialogArguments(int rows) {
  std::vector<std::string> arguments{"--list", "--title=Rows", "--column=Row", "--width=420", "--height=640"};
  for (int row = 1; row <= rows; ++row) arguments.push_back("Row " + std::to_string(row));
  return arguments;
}

class AtspiInspectCallsOnRealApplicationsTest : public AtspiReaderFixture,
                                           public ::testing::WithParamInterface<RealWindowCase> {
 protected:
  void startTarget() override {}
  foundation::testing::TemporaryDirectory temporary_;
};

TEST_P(AtspiInspectCallsOnRealApplicationsTest, InspectShowsTheWindowAskingNoMoreThanTheLevelReadAndTheActionsOfWhatItShows) {
  const auto& given = GetParam();
  const auto document = temporary_.path() / "notes.txt";
  std::ofstream(document) << "Quokka lantern parade\nMarmoset violin harbour\nNarwhal compass drift\n";
  auto arguments = given.arguments;
  for (auto& argument : arguments) {
    if (argument == "{document}") argument = document.string();
  }
  auto application = platform::testing::RealApplication::start(*session_, given.program, arguments, given.settings);
  ASSERT_TRUE(application) << application.error();
  const auto window = (*application)->findWindow(*client_, given.titlePart, 60s);
  ASSERT_TRUE(window) << given.program << " showed no window \"" << given.titlePart << "\"";
  std::optional<std::uint32_t> windowID;
  ASSERT_TRUE(posted_.runUntil([&] {
    const auto number = client_->windowNumber(window->first);
    if (number) windowID = *number;
    return number.has_value();
  })) << "the window never got its X window";

  const MacOSComputerWindowResolver resolver(*desktop_, *client_, clock_);
  const MacOSComputerInspectExecutor executor(
      MacOSComputerVisibleTreeReader{.windowResolver = &resolver, .scopedRootResolver = {}});
  const auto inspect = [&] {
    return executor.inspect({*windowID, (*application)->processID()}, std::nullopt, {*client_, clock_, {}, std::nullopt});
  };
  // Each has read the window once, as a person's second look finds what the first kept.
  ASSERT_GT(readByLevels(*client_, window->first), 0u);
  ASSERT_TRUE(inspect());

  std::size_t levelElements = 0;
  const auto levelCalls = platform::testing::AtspiCallTally::of(
      session_->sessionBusAddress(), window->first.peer, [&] { levelElements = readByLevels(*client_, window->first); });
  ASSERT_TRUE(levelCalls) << levelCalls.error();
  std::optional<InspectResult<ComputerInspectResult>> inspected;
  const auto inspectCalls = platform::testing::AtspiCallTally::of(session_->sessionBusAddress(), window->first.peer,
                                                                 [&] { inspected.emplace(inspect()); });
  ASSERT_TRUE(inspectCalls) << inspectCalls.error();
  ASSERT_TRUE(*inspected) << ::testing::PrintToString(inspected->error());

  std::vector<const ComputerInspectElement*> all;
  flatten((*inspected)->elements, all);
  for (const auto& text : given.shownTexts) {
    EXPECT_TRUE(std::ranges::any_of(all, [&](const auto* element) { return element->description.find(text) != std::string::npos; }))
        << "no element of the inspect shows \"" << text << "\" among " << all.size();
  }
  // Inspect reads what the level read reads, and the actions of the elements it shows besides.
  const auto actionReads = inspectCalls->contains("org.a11y.atspi.Action.GetActions")
                               ? inspectCalls->at("org.a11y.atspi.Action.GetActions")
                               : 0;
  const auto levelTotal = platform::testing::totalCalls(*levelCalls);
  const auto inspectTotal = platform::testing::totalCalls(*inspectCalls);
  const auto described = [&] {
    return "inspect of " + std::to_string(all.size()) + " elements:\n" + platform::testing::describeCalls(*inspectCalls) +
           "the level read of " + std::to_string(levelElements) + " elements:\n" +
           platform::testing::describeCalls(*levelCalls);
  };
  EXPECT_LE(inspectTotal - actionReads, levelTotal) << described();
  EXPECT_LE(actionReads, levelElements) << described();
  EXPECT_LE(inspectTotal, given.callsPerShownElement * all.size()) << described();
  EXPECT_LE(static_cast<double>(inspectTotal), given.levelReadShare * static_cast<double>(levelTotal)) << described();
}

INSTANTIATE_TEST_SUITE_P(
    Windows, AtspiInspectCallsOnRealApplicationsTest,
    ::testing::Values(
        // A GTK 4 window shows most of what it holds: about four calls per element read, the actions among
        // them, as its toolkit's cache gives every element's states in one call; the widgets it names by
        // their class alone it reads but does not show.
        RealWindowCase{"Gtk4Editor", "/usr/bin/gnome-text-editor", {"--standalone", "{document}"}, "notes",
                       {"Quokka lantern parade"}, 7, 1.0},
        // Its closed menus hold most of a GTK 3 editor's elements, and are not read past their menu.
        RealWindowCase{"Gtk3Editor", "/usr/bin/mousepad", {"{document}"}, "notes.txt", {"Quokka lantern parade"}, 24, 0.35},
        // Only the shown rows of a long list are read.
        RealWindowCase{"Gtk3ListOf2000Rows", "/usr/bin/zenity", listDialogArguments(2000), "Rows", {"Row 1", "Row 20"}, 8,
                       0.05},
        // A Qt 5 editor, whose elements' properties are each asked on their own.
        RealWindowCase{"Qt5Editor", "/usr/bin/featherpad", {"{document}"}, "notes.txt", {"Quokka lantern parade"}, 16, 0.8,
                       {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"}}),
    [](const ::testing::TestParamInfo<RealWindowCase>& given) { return given.param.name; });

}  // namespace
}  // namespace wayfern
