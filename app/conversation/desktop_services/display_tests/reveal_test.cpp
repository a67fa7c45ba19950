// Revealing files on a desktop of the test's own (Xvfb, openbox, a session bus): through the stand-in
// file manager on the bus, whose window must come to the front, and through the folder's default
// application when no file manager owns the name.
#include <gio/gio.h>
#include <signal.h>

#include <gtest/gtest.h>

#include "app/conversation/attachments/generated_images/conversation_generated_image_reveal_command.hpp"
#include "app/conversation/desktop_services/file_access/display_tests/file_access_test_files.hpp"
#include "app/conversation/desktop_services/reveal/macos_conversation_finder_revealer.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/uuid.hpp"
#include "app/conversation/desktop_services/display_tests/main_context_run.hpp"
#include "app/conversation/desktop_services/display_tests/stand_in_desktop.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace wayfern {
namespace {

using RevealFailure = ConversationFinderRevealFailure;
using testing::StandInDesktop;

class FinderRevealerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StandInDesktop::shared();  // before GIO first looks at applications
    auto session = platform::testing::DesktopSession::start({.accessibilityBus = false});
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    auto desktop = platform::X11Desktop::open({session_->displayName(), std::chrono::seconds(2),
                                               [](std::function<void()> work) { work(); }, nullptr, {"", "", std::nullopt}});
    ASSERT_TRUE(desktop) << desktop.error().describe();
    desktop_ = std::move(*desktop);
    GError* error = nullptr;
    bus_ = g_dbus_connection_new_for_address_sync(
        session_->sessionBusAddress().c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    ASSERT_NE(bus_, nullptr) << (error ? error->message : "");
    revealer_.emplace(std::make_shared<FreedesktopFileManager>(bus_),
                      std::make_shared<FileManagerActivation>(
                          FileManagerActivation::Desktop{desktop_, desktop_, desktop_}, blocking_),
                      clock_);
    file_ = directory_.path() / "report one.png";
    foundation::testing::writeTestFile(file_, "image");
  }
  void TearDown() override {
    fileManager_.reset();
    if (bus_) g_object_unref(bus_);
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  // The stand-in file manager's process.
  std::int32_t startFileManager(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), report().string());
    auto child = platform::ChildProcess::spawn(
        platform::ExecutableFile(foundation::testing::buildPath("STAND_IN_FILE_MANAGER_PATH")), arguments,
        session_->clientEnvironment(), platform::ProcessGroup::own);
    EXPECT_TRUE(child) << child.error().describe();
    child->closeStandardError();
    fileManager_.emplace(std::move(*child));
    foundation::testing::PipeReader output(fileManager_->standardOutput());
    const auto ready = output.readLine();
    EXPECT_TRUE(ready && ready->starts_with("ready ")) << ready.value_or("(no answer)");
    return static_cast<std::int32_t>(fileManager_->processID());
  }
  std::filesystem::path report() const { return directory_.path() / "file-manager.report"; }
  std::string fileURI() const {
    GFile* file = g_file_new_for_path(file_.c_str());
    char* uri = g_file_get_uri(file);
    std::string text(uri);
    g_free(uri);
    g_object_unref(file);
    return text;
  }
  std::expected<void, RevealFailure> reveal() {
    auto outcome = testing::runOnMainContext(revealer_->reveal(file_));
    return outcome ? *outcome : std::unexpected(RevealFailure{RevealFailure::Case::cancelled, std::nullopt});
  }

  foundation::testing::TemporaryDirectory directory_;
  std::unique_ptr<platform::testing::DesktopSession> session_;
  std::shared_ptr<platform::X11Desktop> desktop_;
  GDBusConnection* bus_ = nullptr;
  foundation::BlockingExecutor blocking_;
  foundation::SystemClock clock_;
  std::optional<MacOSConversationFinderRevealer> revealer_;
  std::optional<platform::ChildProcess> fileManager_;
  std::filesystem::path file_;
};

TEST_F(FinderRevealerTest, TheFileManagerShowsTheFileAndItsWindowComesToTheFront) {
  const auto fileManager = startFileManager({});
  ASSERT_TRUE(reveal());
  EXPECT_EQ(foundation::testing::readTestFile(report()), "ShowItems " + fileURI() + "\n");
  EXPECT_EQ(desktop_->frontmostApplicationProcessID(), fileManager);
}

TEST_F(FinderRevealerTest, AFileManagerThatNeverComesToTheFrontIsReportedAfterTheChecks) {
  startFileManager({"--never-present"});
  const auto frontmost = desktop_->frontmostApplicationProcessID();
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(reveal(), std::unexpected(RevealFailure{RevealFailure::Case::finderActivationRejected, frontmost}));
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(490));
  // The file was shown all the same.
  EXPECT_EQ(foundation::testing::readTestFile(report()), "ShowItems " + fileURI() + "\n");
}

TEST_F(FinderRevealerTest, WithoutAFileManagerOnTheBusTheFolderOpensWithItsDefaultApplication) {
  auto& desktop = StandInDesktop::shared();
  desktop.forgetReport(StandInDesktop::kFolderViewer);
  ASSERT_TRUE(reveal());
  // The launcher hands a local folder to the application as its path.
  EXPECT_EQ(desktop.awaitReport(StandInDesktop::kFolderViewer), directory_.path().string() + "\nend\n");
}

TEST_F(FinderRevealerTest, TheRevealCommandShowsOnlyAGeneratedImageThatWouldBeServed) {
  startFileManager({});
  std::string name = "imagegen-" + foundation::Uuid::random().text() + ".png";
  for (char& character : name) character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
  const auto home = directory_.path() / "home";
  file_ = home / "generated_images" / name;
  foundation::testing::writeTestFile(file_, testing::pngHeaderOfSize(2, 2));
  foundation::testing::writeTestFile(home / "generated_images" / "imagegen-broken.png", "not an image");
  const MacOSConversationGeneratedImageAccess access(home);
  const auto answer = [&](VadedJSONValue params) {
    auto outcome = testing::runOnMainContext(runGeneratedImageRevealCommand(params, access, *revealer_, blocking_));
    if (!outcome) return std::string("no answer");
    if (!*outcome) return outcome->error().code() + " " + outcome->error().plainText();
    return foundation::writeJson(**outcome).value();
  };
  EXPECT_EQ(answer(VadedJSONObject{{"fileName", name}, {"line", 1}}), "invalidGeneratedImageRequest invalidGeneratedImageRequest");
  EXPECT_EQ(answer(VadedJSONObject{{"fileName", "imagegen-broken.png"}}),
            "generatedImageUnavailable generatedImageAccess(invalidFileName)");
  EXPECT_EQ(answer(VadedJSONObject{{"fileName", "imagegen-00000000-0000-4000-8000-000000000000.png"}}),
            "generatedImageUnavailable generatedImageAccess(fileUnavailable)");
  // None of those reached the file manager.
  EXPECT_FALSE(std::filesystem::exists(report()));

  EXPECT_EQ(answer(VadedJSONObject{{"fileName", name}}), R"({"revealed":true})");
  EXPECT_EQ(foundation::testing::readTestFile(report()), "ShowItems " + fileURI() + "\n");
}

}  // namespace
}  // namespace wayfern
