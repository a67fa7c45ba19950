// Reading the windows of Debian applications: the program tool finds the accessible frame of a window
// the window manager decorates (a GTK 3 editor, which measures its frame with the decorations) and of
// one that draws its own frame (a GTK 4 editor, which measures it without its margins), so
// observations and waits on them read the window's own tree.
#include <fstream>

#include "app/computer_use/real_applications/testing/real_application_fixture.hpp"

namespace wayfern {
namespace {

// The text of the file each editor opens.
constexpr std::string_view kFileText = "notes kept by a real application";

struct ReadApplication {
  std::string name;
  std::string path;
  // A text of the window early enough in its tree for a read to reach it.
  std::string shown;
  friend void PrintTo(const ReadApplication& application, std::ostream* out) { *out << application.path; }
};

class ReadsARealApplicationsWindowOnTheDesktopTest : public RealApplicationOnTheDesktopTest,
                                                     public ::testing::WithParamInterface<ReadApplication> {};

TEST_P(ReadsARealApplicationsWindowOnTheDesktopTest, InspectsReadsAndWaitsOnIt) {
  const auto file = temporary_.path() / "notes.txt";
  std::ofstream(file) << kFileText << "\n";
  const auto window = launch(GetParam().path, {file.string()});
  ASSERT_FALSE(HasFatalFailure());
  const std::string shown = "'" + GetParam().shown + "'";

  const auto inspected = programOn(window,
                                   "const started = Date.now();\n"
                                   "const observed = await w.inspect({ emit: false });\n"
                                   "emit('milliseconds ' + (Date.now() - started));\n"
                                   "emit('inspected ' + JSON.stringify({ windowId: observed.windowId, "
                                   "read: observed.nodes.length > 1 }));\n");
  RecordProperty("inspectMilliseconds", emittedText(inspected, "milliseconds"));
  EXPECT_EQ(emittedText(inspected, "inspected"), R"({"read":true,"windowId":)" + std::to_string(window.windowID) + "}")
      << joined(inspected);

  const auto state = programOn(window,
                               "const state = String(await w.getAXState({ emit: false }));\n"
                               "emit('shows ' + JSON.stringify(state.includes(" + shown + ")));\n");
  EXPECT_EQ(emittedText(state, "shows"), "true") << joined(state);

  const auto waited = programOn(window,
                                "const found = await w.waitFor({ text: " + shown + " }, { timeoutMs: 3000 });\n"
                                "emit('met ' + JSON.stringify(found.conditionMet));\n");
  EXPECT_EQ(emittedText(waited, "met"), "true") << joined(waited);
}

INSTANTIATE_TEST_SUITE_P(
    Editors, ReadsARealApplicationsWindowOnTheDesktopTest,
    ::testing::Values(
        // Its closed menus come first in its tree and take up a read's budget: its menu bar is what shows.
        ReadApplication{"mousepad", "/usr/bin/mousepad", "File menu"},
        ReadApplication{"gnomeTextEditor", "/usr/bin/gnome-text-editor", std::string(kFileText)}),
    [](const auto& parameter) { return parameter.param.name; });

}  // namespace
}  // namespace wayfern
