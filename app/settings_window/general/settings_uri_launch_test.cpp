// Sharing by mail and opening the login items launch the desktop's default application for the URI: here
// an application of the test's own, registered in a temporary data home, that writes down what it got.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "app/settings_window/general/settings_login_items.hpp"
#include "app/settings_window/general/settings_mail_share.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/main_loop/testing/main_loop_wait.hpp"

namespace wayfern {
namespace {

class SettingsURILaunchTest : public ::testing::Test {
 protected:
  // Registers the recorder for the scheme or type `mimeType` as the only application of the session.
  void registerRecorder(const std::string& mimeType) {
    const auto script = root_.path() / "record.sh";
    foundation::testing::writeTestFile(script, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + received().string() + ".part\" && mv \"" +
                                                   received().string() + ".part\" \"" + received().string() + "\"\n");
    ::chmod(script.c_str(), 0755);
    foundation::testing::writeTestFile(root_.path() / "data" / "applications" / "recorder.desktop",
                                       "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + script.string() +
                                           " %u\nMimeType=" + mimeType + ";\n");
    foundation::testing::writeTestFile(root_.path() / "config" / "mimeapps.list",
                                       "[Default Applications]\n" + mimeType + "=recorder.desktop\n");
    ::setenv("XDG_DATA_HOME", (root_.path() / "data").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (root_.path() / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_.path() / "config").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (root_.path() / "config").c_str(), 1);
  }
  std::filesystem::path received() const { return root_.path() / "received"; }
  // The recorder's file appears outside the main loop: a tick wakes the loop to look for it.
  std::string waitForReceived() {
    const guint tick = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    EXPECT_TRUE(platform::testing::runMainLoopUntil([&] { return std::filesystem::exists(received()); },
                                                    std::chrono::seconds(10)));
    g_source_remove(tick);
    return std::filesystem::exists(received()) ? foundation::testing::readTestFile(received()) : std::string();
  }

  foundation::testing::TemporaryDirectory root_;
};

TEST_F(SettingsURILaunchTest, SharingHandsTheTextToTheDefaultMailApplication) {
  registerRecorder("x-scheme-handler/mailto");
  const auto share = settingsMailShareAction();
  ASSERT_TRUE(share) << "a default mail application is registered";
  share("Try it\nhttps://example.invalid/zh-CN/lab");
  EXPECT_EQ(waitForReceived(), settingsMailShareURI("Try it\nhttps://example.invalid/zh-CN/lab"));
}

TEST_F(SettingsURILaunchTest, WithoutAMailApplicationThereIsNoWayToShare) {
  registerRecorder("inode/directory");
  EXPECT_FALSE(settingsMailShareAction());
}

TEST_F(SettingsURILaunchTest, TheLoginItemsOpenTheAutostartFolderMadeFirst) {
  registerRecorder("inode/directory");
  const auto autostart = root_.path() / "config" / "autostart";
  openSettingsLoginItems(autostart);
  EXPECT_EQ(waitForReceived(), autostart.string()) << "a local folder reaches the application as its path";
  EXPECT_TRUE(std::filesystem::is_directory(autostart));
}

}  // namespace
}  // namespace wayfern
