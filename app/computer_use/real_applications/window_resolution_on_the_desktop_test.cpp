// Reading the windows of Debian applications: the program tool finds the accessible frame of a window
// the window manager decorates (a GTK 3 editor) and of one that draws its own frame and shadow (a GTK 4
// editor), so observations and waits on them read the window's own tree.
#include <fstream>

#include "app/computer_use/real_applications/testing/real_application_fixture.hpp"

namespace wayfern {
namespace {

struct ReadApplication {
  std::string name;
  std::string path;
  friend void PrintTo(const ReadApplication& application, std::ostream* out) { *out << application.path; }
};


class ReadsARealApplicationsWindowOnTheDesktopTest : public RealApplicationOnTheDesktopTest,
                                                     public ::testing::WithParamInterface<ReadApplication> {};

TEST_P(ReadsARealApplicationsWindowOnTheDesktopTest, InspectsReadsAndWaitsOnIt) {
  // Text of the file the editor opens: a value of its own window's text view, read back over the tool.
  constexpr std::string_view kText = "notes kept by a real application";
  const auto file = temporary_.path() / "notes.txt";
  std::ofstream(file) << kText << "\n";
  const auto window = launch(GetParam().path, {file.string()});
  ASSERT_FALSE(HasFatalFailure());

  const std::string text = "'" + std::string(kText) + "'";
  const auto started = std::chrono::steady_clock::now();
  const auto inspected = programOn(window,
                                   "const observed = await w.inspect({ emit: false });\n"
                                   "emit('inspected ' + JSON.stringify({ windowId: observed.windowId, read: observed.nodes.length > 1 }));\n");
  RecordProperty("inspectMilliseconds", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                             std::chrono::steady_clock::now() - started)
                                                             .count()));
  EXPECT_EQ(emittedText(inspected, "inspected"), R"({"read":true,"windowId":)" + std::to_string(window.windowID) + "}")
      << joined(inspected);

  const auto state = programOn(window,
                               "const state = await w.getAXState({ emit: false });\n"
                               "emit('shows ' + JSON.stringify(String(state).includes(" + text + ")));\n");
  EXPECT_EQ(emittedText(state, "shows"), "true") << joined(state);

  const auto waited = programOn(window,
                                "const found = await w.waitFor({ text: " + text + " }, { timeoutMs: 3000 });\n"
                                "emit('met ' + JSON.stringify(found.conditionMet));\n");
  EXPECT_EQ(emittedText(waited, "met"), "true") << joined(waited);
}

INSTANTIATE_TEST_SUITE_P(Editors, ReadsARealApplicationsWindowOnTheDesktopTest,
                         ::testing::Values(ReadApplication{"mousepad", "/usr/bin/mousepad"},
                                           ReadApplication{"gnomeTextEditor", "/usr/bin/gnome-text-editor"}),
                         [](const auto& parameter) { return parameter.param.name; });

}  // namespace
}  // namespace wayfern
