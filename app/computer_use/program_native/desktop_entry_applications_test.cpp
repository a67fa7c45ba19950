#include "app/computer_use/program_native/desktop_entry_applications.hpp"

#include <unistd.h>

#include <fstream>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "app/computer_use/program_native/computer_program_application_launch.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
class DesktopEntryApplicationsTest : public ::testing::Test {
 protected:
  DesktopEntryApplicationsTest() {
    std::filesystem::create_directories(user());
    std::filesystem::create_directories(system());
    writeEntry(user(), "org.example.Editor", "Editor");
    writeEntry(system(), "org.example.Editor", "Old Editor");
    writeEntry(system(), "org.example.Viewer", "Viewer");
    writeEntry(system(), "org.example.Hidden", "Hidden", "Hidden=true\n");
    std::ofstream(directory_.path() / "stray.desktop") << "[Desktop Entry]\nType=Application\nName=Stray\nExec=true\n";
  }
  std::filesystem::path user() const { return directory_.path() / "home" / "applications"; }
  std::filesystem::path system() const { return directory_.path() / "share" / "applications"; }
  static void writeEntry(const std::filesystem::path& directory, const std::string& id, const std::string& name,
                         const std::string& extra = "") {
    std::ofstream(directory / (id + ".desktop")) << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=true\n" << extra;
  }
  foundation::testing::TemporaryDirectory directory_;
  platform::SimulatedDesktop desktop_;
  DesktopEntryApplications applications_{desktop_, {user(), system()}};
};

TEST_F(DesktopEntryApplicationsTest, FindsEntriesByIdentifierNameAndPath) {
  const auto editor = applications_.installedByIdentifier("org.example.Editor");
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->localizedName, "Editor");  // the user's entry hides the system's
  EXPECT_EQ(editor->path, (user() / "org.example.Editor.desktop").string());
  EXPECT_EQ(applications_.installedByName("Viewer")->bundleIdentifier, "org.example.Viewer");
  EXPECT_FALSE(applications_.installedByName("Old Editor"));
  EXPECT_FALSE(applications_.installedByIdentifier("org.example.Hidden"));
  EXPECT_EQ(applications_.installedAtPath((system() / "org.example.Viewer.desktop").string())->bundleIdentifier,
            "org.example.Viewer");
}

TEST_F(DesktopEntryApplicationsTest, NamesOnlyEntriesInsideTheApplicationDirectories) {
  EXPECT_FALSE(applications_.installedAtPath((directory_.path() / "stray.desktop").string()));
  EXPECT_FALSE(applications_.installedAtPath("/bin/sh"));
  EXPECT_FALSE(applications_.installedAtPath((system() / "missing.desktop").string()));
  EXPECT_FALSE(applications_.installedByIdentifier("../stray"));
  EXPECT_FALSE(applications_.installedByIdentifier(""));
  std::filesystem::create_symlink(directory_.path() / "stray.desktop", system() / "link.desktop");
  EXPECT_FALSE(applications_.installedAtPath((system() / "link.desktop").string()));
}

TEST_F(DesktopEntryApplicationsTest, EntryWithoutItsProgramIsNotInstalledAndCannotBeLaunched) {
  const auto program = directory_.path() / "vanishing-program";
  std::ofstream(program) << "#!/bin/sh\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  std::ofstream(system() / "org.example.Broken.desktop") << "[Desktop Entry]\nType=Application\nName=Broken\nExec="
                                                            << program.string() << "\n";
  const auto broken = applications_.installedByIdentifier("org.example.Broken");
  ASSERT_TRUE(broken);
  std::filesystem::remove(program);
  EXPECT_FALSE(applications_.installedByIdentifier("org.example.Broken"));
  const auto launched = applications_.launch(*broken);
  ASSERT_FALSE(launched);
  EXPECT_FALSE(launched.error().empty());
}

// A real process, so that /proc tells of it; `environment` its whole environment.
platform::ChildProcess sleeper(const std::vector<std::string>& environment = {"PATH=/usr/bin:/bin"}) {
  auto child = platform::ChildProcess::spawn("/bin/sh", {"-c", "GIO_LAUNCHED_DESKTOP_FILE_PID=$$ exec sleep 60"}, environment);
  EXPECT_TRUE(child) << child.error().describe();
  (void)foundation::testing::eventually(
      [&] {
        std::error_code unreadable;
        const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(child->processID()) + "/exe", unreadable);
        return exe.filename() == "sleep";
      },
      kWaitLimit, std::chrono::milliseconds(2));
  return std::move(*child);
}

TEST_F(DesktopEntryApplicationsTest, RunningApplicationsAreNamedAsTheListingsNameThem) {
  auto editor = sleeper();
  auto viewer = sleeper({"PATH=/usr/bin:/bin", "GIO_LAUNCHED_DESKTOP_FILE=" + (system() / "org.example.Viewer.desktop").string()});
  auto plain = sleeper();
  const auto pid = [](const platform::ChildProcess& child) { return static_cast<std::int32_t>(child.processID()); };
  // The application id is on a window shown; the one beside it names nothing.
  desktop_.addWindow({.windowID = 10, .ownerProcessID = pid(editor), .bounds = {0, 0, 300, 200}, .title = std::string("Draft"),
                      .applicationID = std::string("org.example.Editor"), .windowClass = std::string("editor")});
  desktop_.addWindow({.windowID = 11, .ownerProcessID = pid(editor), .bounds = {0, 0, 300, 200}, .title = std::string("Other")});
  desktop_.addWindow({.windowID = 12, .ownerProcessID = pid(viewer), .bounds = {0, 0, 300, 200}, .title = std::string("View")});
  desktop_.addWindow({.windowID = 13, .ownerProcessID = pid(plain), .bounds = {0, 0, 300, 200}, .title = std::string("Plain")});
  // A process with no window shown is not running as an application.
  auto hidden = sleeper();
  desktop_.addWindow({.windowID = 14, .ownerProcessID = pid(hidden), .bounds = {0, 0, 300, 200}, .onScreen = false,
                      .title = std::string("Hidden"), .applicationID = std::string("org.example.Viewer")});

  const auto running = applications_.runningApplications();
  // Frontmost first: the window added last.
  EXPECT_EQ(running, (std::vector<ComputerProgramRunningApplication>{
                         {pid(plain), "sleep", "sleep", std::nullopt},
                         {pid(viewer), "org.example.Viewer", "Viewer", (system() / "org.example.Viewer.desktop").string()},
                         {pid(editor), "org.example.Editor", "Editor", (user() / "org.example.Editor.desktop").string()}}));

  // The program resolves the application by the identity the listings give it, and nothing is launched.
  boost::asio::io_context io;
  foundation::BlockingExecutor blocking{1};
  const auto resolved = foundation::testing::runToEnd(
      io, launchComputerProgramApplication("org.example.Editor", applications_, static_cast<std::int32_t>(getpid()), blocking));
  EXPECT_EQ(resolved.value, foundation::readJson(R"({"bundleIdentifier":"org.example.Editor","displayName":"Editor","path":")" +
                                                 (user() / "org.example.Editor.desktop").string() + R"(","wasRunning":true})")
                                .value());
}

}  // namespace
}  // namespace wayfern
