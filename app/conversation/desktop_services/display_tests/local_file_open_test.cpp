// Opening local files with applications of a desktop of the test's own: what each application was
// started with is read at the stand-in application it ran.
#include <gtest/gtest.h>

#include "app/conversation/attachments/local_files/conversation_local_file_open_command.hpp"
#include "app/conversation/desktop_services/file_menu/macos_conversation_file_menu.hpp"
#include "foundation/json/json_text.hpp"
#include "app/conversation/desktop_services/display_tests/main_context_run.hpp"
#include "app/conversation/desktop_services/display_tests/stand_in_desktop.hpp"

namespace wayfern {
namespace {

using testing::StandInDesktop;
using enum MacOSConversationLocalFileOpenDisposition;
using OpenFailure = MacOSConversationLocalFileAccessFailure;

class LocalFileOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto name : {StandInDesktop::kTextEditor, StandInDesktop::kCodeEditor, StandInDesktop::kOtherEditor,
                            StandInDesktop::kFolderViewer}) {
      desktop.forgetReport(name);
    }
    file = directory.path() / "notes" / "plan.txt";
    foundation::testing::writeTestFile(file, "plan");
  }
  std::expected<MacOSConversationLocalFileOpenDisposition, OpenFailure> open(std::string path, std::optional<std::int32_t> line,
                                                                         std::optional<std::int32_t> column,
                                                                         std::optional<std::string> application) {
    auto outcome = testing::runOnMainContext(menu.openWithApplication(std::move(path), line, column, std::move(application)));
    return outcome ? *outcome : std::unexpected(OpenFailure{OpenFailure::Case::invalidPath, std::nullopt});
  }

  StandInDesktop& desktop = StandInDesktop::shared();
  foundation::testing::TemporaryDirectory directory;
  std::filesystem::path file;
  MacOSConversationFileMenu menu{MacOSConversationLocalFileAccess{}};
};

TEST_F(LocalFileOpenTest, TheDefaultApplicationGetsTheFileAndNoLine) {
  EXPECT_EQ(open(file.string() + ":12", 12, std::nullopt, std::nullopt), openedWithDefaultApplication);
  EXPECT_EQ(desktop.awaitReport(StandInDesktop::kTextEditor), file.string() + "\nend\n");
}

TEST_F(LocalFileOpenTest, AFolderOpensWithTheFoldersApplication) {
  EXPECT_EQ(open(file.parent_path().string(), std::nullopt, std::nullopt, std::nullopt), openedInFinder);
  EXPECT_EQ(desktop.awaitReport(StandInDesktop::kFolderViewer), file.parent_path().string() + "\nend\n");
}

TEST_F(LocalFileOpenTest, TheCodeEditorIsHandedTheLineAndColumnAndAnotherChosenEditorOnlyTheFile) {
  EXPECT_EQ(open(file.string(), 12, 7, "code.desktop"), openedWithSelectedApplication);
  EXPECT_EQ(desktop.awaitReport(StandInDesktop::kCodeEditor), "vscode://file" + file.string() + ":12:7\nend\n");
  EXPECT_EQ(open(file.string(), 3, std::nullopt, "stand-in-other-editor.desktop"), openedWithSelectedApplication);
  EXPECT_EQ(desktop.awaitReport(StandInDesktop::kOtherEditor), file.string() + "\nend\n");
}

TEST_F(LocalFileOpenTest, AMissingFileOrApplicationOpensNothing) {
  EXPECT_EQ(open((directory.path() / "gone.txt").string(), std::nullopt, std::nullopt, std::nullopt),
            std::unexpected(OpenFailure{OpenFailure::Case::fileUnavailable, ENOENT}));
  EXPECT_EQ(open(file.string(), std::nullopt, std::nullopt, "uninstalled.desktop"),
            std::unexpected(OpenFailure{OpenFailure::Case::systemOpenRejected, std::nullopt}));
}

TEST_F(LocalFileOpenTest, TheCommandAnswersWhatTheOpenOrTheMenuEndedIn) {
  std::optional<ConversationLocalFileOpenRequest> shown;
  const auto answer = [&](VadedJSONValue params) {
    auto outcome = testing::runOnMainContext(runLocalFileOpenCommand(
        std::move(params), menu,
        [&](ConversationLocalFileOpenRequest request)
            -> boost::asio::awaitable<std::expected<MacOSConversationLocalFileOpenDisposition, OpenFailure>> {
          shown = request;
          co_return copiedPath;
        }));
    if (!outcome) return std::string("no answer");
    if (!*outcome) return outcome->error().code();
    return foundation::writeJson(**outcome).value();
  };
  EXPECT_EQ(answer(VadedJSONObject{{"path", file.parent_path().string()}}), R"({"disposition":"openedInFinder","opened":true})");
  EXPECT_EQ(answer(VadedJSONObject{{"path", file.string()}, {"line", 0}}), "localFileOpenFailed");
  EXPECT_EQ(answer(VadedJSONObject{{"path", file.string()}, {"other", 0}}), "invalidLocalFileOpenRequest");
  EXPECT_FALSE(shown);
  EXPECT_EQ(answer(VadedJSONObject{{"path", file.string()}, {"action", "menu"}, {"clientX", 3}, {"clientY", 4.5}}),
            R"({"disposition":"copiedPath","opened":false})");
  ASSERT_TRUE(shown && shown->menu);
  EXPECT_EQ(shown->menu->clientY, 4.5);
}

TEST(EditorLineURITest, OnlyTheCodeEditorsGetALineAddress) {
  EXPECT_EQ(MacOSConversationFileMenu::editorLineURI("code-insiders.desktop", "/work/a b.txt", 12, 7),
            "vscode-insiders://file/work/a%20b.txt:12:7");
  EXPECT_EQ(MacOSConversationFileMenu::editorLineURI("code.desktop", "/work/a.txt", 5, std::nullopt),
            "vscode://file/work/a.txt:5:1");
  EXPECT_EQ(MacOSConversationFileMenu::editorLineURI("gedit.desktop", "/work/a.txt", 5, 2), std::nullopt);
}

}  // namespace
}  // namespace wayfern
