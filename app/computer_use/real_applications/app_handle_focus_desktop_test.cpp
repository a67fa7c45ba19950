// An application handle of a Debian editor keeps reaching the editor while a window of another
// application is the active one, as the conversation window is when a turn starts: the handle follows
// the window the editor holds as its own, not the one the window manager holds active.
#include "app/computer_use/real_applications/testing/real_application_fixture.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
struct FocusedEditor {
  std::string name;
  std::string path;
  friend void PrintTo(const FocusedEditor& editor, std::ostream* out) { *out << editor.path; }
};

class AppHandleFollowsItsApplicationOnTheDesktopTest : public RealApplicationOnTheDesktopTest,
                                                       public ::testing::WithParamInterface<FocusedEditor> {};

TEST_P(AppHandleFollowsItsApplicationOnTheDesktopTest, TypesIntoItsEditorWhileAnotherApplicationIsActive) {
  constexpr std::string_view kTyped = "typed while another window was active";
  const auto editor = launch(GetParam().path);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(documentText(editor), "") << "the editor's document is not empty or not readable";
  activate(editor.windowID);
  ASSERT_FALSE(HasFatalFailure());

  // The first turn gets the editor by the name its window is listed under; the handle stays in the session.
  const auto got = program("const listed = await computer.listWindows({ emit: false });\n"
                           "const own = listed.windows.find((window) => window.windowId === " + std::to_string(editor.windowID) + ");\n"
                           "const editor = await computer.getApp(own.bundleIdentifier, { observe: true });\n"
                           "emit('window ' + JSON.stringify(editor.windowId));\n");
  ASSERT_EQ(emittedText(got, "window"), std::to_string(editor.windowID)) << joined(got);

  // Another application's window is active when the next turn starts.
  const auto other = launch("/usr/bin/zenity", {"--info", "--text=Another application's window"});
  ASSERT_FALSE(HasFatalFailure());
  activate(other.windowID);
  ASSERT_FALSE(HasFatalFailure());
  const auto typed = program("await editor.typeText('" + std::string(kTyped) + "', { delivery: 'foreground' });\n"
                             "emit('window ' + JSON.stringify(editor.windowId));\n");
  EXPECT_EQ(emittedText(typed, "window"), std::to_string(editor.windowID)) << joined(typed);
  EXPECT_TRUE(posted_.runUntil([&] { return documentText(editor) == kTyped; }, kWaitLimit))
      << "the editor's document holds \"" << documentText(editor).value_or("(nothing readable)") << "\"\n" << joined(typed);
}

INSTANTIATE_TEST_SUITE_P(Editors, AppHandleFollowsItsApplicationOnTheDesktopTest,
                         ::testing::Values(FocusedEditor{"mousepad", "/usr/bin/mousepad"},
                                           FocusedEditor{"gnomeTextEditor", "/usr/bin/gnome-text-editor"}),
                         [](const auto& parameter) { return parameter.param.name; });

}  // namespace
}  // namespace wayfern
