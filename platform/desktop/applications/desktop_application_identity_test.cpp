// An application's identity by the one rule, from each thing that can tell it (a window's application
// id and class, the entry that launched the process, its executable) over desktop entries of a temporary
// directory; the hints a process's windows give; and from real processes: the test program itself and
// children started with a launching entry of their own or one inherited from another process.
#include "platform/desktop/applications/desktop_application_identity.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace platform {
namespace {

using foundation::testing::kWaitLimit;
TEST(DesktopApplicationIdentityTest, TheIdTheWindowsNameElseTheExecutable) {
  const auto self = static_cast<std::int32_t>(getpid());
  const auto executable = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  struct Case {
    std::string name;
    std::optional<std::string> applicationID;
    std::optional<std::string> windowClass;
    std::optional<DesktopApplicationIdentity> expected;
  };
  const std::vector<Case> cases = {
      {"the application id a window names", "org.example.Editor", "Editor",
       DesktopApplicationIdentity{"org.example.Editor", "org.example.Editor"}},
      {"a class no installed entry starts", std::nullopt, "NoSuchStartupClass", DesktopApplicationIdentity{executable, executable}},
      {"nothing named", std::nullopt, std::nullopt, DesktopApplicationIdentity{executable, executable}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    SimulatedDesktop desktop;
    desktop.addWindow({.windowID = 5, .ownerProcessID = self, .bounds = {0, 0, 300, 200}, .title = std::string("Main"),
                       .applicationID = testCase.applicationID, .windowClass = testCase.windowClass});
    EXPECT_EQ(desktopApplicationIdentity(self, desktop), testCase.expected);
  }
}

TEST(ApplicationWindowHintsTest, EachHintFromTheFrontmostOfTheProcesssWindowsThatNamesIt) {
  SimulatedDesktop desktop;
  // Each window opens frontmost: the last added is read first.
  desktop.addWindow({.windowID = 1, .ownerProcessID = 7, .bounds = {0, 0, 300, 200}, .title = std::string("Back"),
                     .applicationID = std::string("org.example.Back"), .windowClass = std::string("Back")});
  desktop.addWindow({.windowID = 2, .ownerProcessID = 7, .bounds = {0, 0, 300, 200}, .title = std::string("Middle"),
                     .applicationID = std::string(""), .windowClass = std::string("Middle")});
  desktop.addWindow({.windowID = 3, .ownerProcessID = 8, .bounds = {0, 0, 300, 200}, .title = std::string("Other"),
                     .applicationID = std::string("org.example.Other"), .windowClass = std::string("Other")});
  EXPECT_EQ(readProcessWindowHints(desktop, 7),
            (ApplicationWindowHints{std::string("org.example.Back"), std::string("Middle"), std::nullopt}));
  EXPECT_EQ(readProcessWindowHints(desktop, 9), ApplicationWindowHints{});
}

TEST(DesktopApplicationIdentityTest, AProcessThatDoesNotRunHasNone) {
  SimulatedDesktop desktop;
  EXPECT_EQ(desktopApplicationIdentity(0, desktop), std::nullopt);
  EXPECT_EQ(desktopApplicationIdentity(std::numeric_limits<std::int32_t>::max(), ApplicationWindowHints{}), std::nullopt);
}

class DesktopApplicationIdentityRuleTest : public ::testing::Test {
 protected:
  DesktopApplicationIdentityRuleTest() {
    std::filesystem::create_directories(user());
    std::filesystem::create_directories(system());
    writeEntry(user(), "org.example.Editor", "Editor", "StartupWMClass=EditorWindow\n");
    writeEntry(system(), "org.example.Viewer", "Viewer");
    writeEntry(system(), "org.example.Twin", "Twin", "StartupWMClass=Shared\n");
    writeEntry(system(), "org.example.TwinToo", "Twin Too", "StartupWMClass=Shared\n");
    writeEntry(system(), "org.example.Hidden", "Hidden", "Hidden=true\nStartupWMClass=HiddenWindow\n");
    writeEntry(directory_.path(), "org.example.Stray", "Stray");
  }
  std::filesystem::path user() const { return directory_.path() / "home" / "applications"; }
  std::filesystem::path system() const { return directory_.path() / "share" / "applications"; }
  std::string entryPath(const std::filesystem::path& directory, const std::string& id) const {
    return (directory / (id + ".desktop")).string();
  }
  static void writeEntry(const std::filesystem::path& directory, const std::string& id, const std::string& name,
                         const std::string& extra = "") {
    std::ofstream(directory / (id + ".desktop")) << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=true\n" << extra;
  }
  // A `sleep` whose environment names `entry` as the one it was launched from; by its own process id
  // unless `inherited`, as a child of the launched process would have it.
  ChildProcess launchedFrom(const std::string& entry, bool inherited) {
    const std::string processVariable = inherited ? "GIO_LAUNCHED_DESKTOP_FILE_PID=1" : "GIO_LAUNCHED_DESKTOP_FILE_PID=$$";
    auto child = ChildProcess::spawn("/bin/sh", {"-c", processVariable + " exec sleep 60"},
                                               {"PATH=/usr/bin:/bin", "GIO_LAUNCHED_DESKTOP_FILE=" + entry});
    EXPECT_TRUE(child) << child.error().describe();
    // The shell has become `sleep` once its executable says so.
    (void)foundation::testing::eventually([&] { return executableName(child->processID()) == "sleep"; }, kWaitLimit,
                                          std::chrono::milliseconds(2));
    return std::move(*child);
  }

  foundation::testing::TemporaryDirectory directory_;
  DesktopEntryDirectories entries_{{user(), system()}};
};

TEST_F(DesktopApplicationIdentityRuleTest, EachEvidenceInItsOrder) {
  const DesktopApplicationIdentity editor{"org.example.Editor", "Editor", entryPath(user(), "org.example.Editor")};
  const DesktopApplicationIdentity viewer{"org.example.Viewer", "Viewer", entryPath(system(), "org.example.Viewer")};
  const DesktopApplicationIdentity executable{"editor-bin", "editor-bin"};
  struct Case {
    std::string name;
    DesktopApplicationEvidence evidence;
    DesktopApplicationIdentity expected;
  };
  const std::vector<Case> cases = {
      {"the window names an installed entry", {"org.example.Editor", "Other", std::nullopt, "editor-bin"}, editor},
      {"the window's entry before the launching entry",
       {"org.example.Editor", std::nullopt, entryPath(system(), "org.example.Viewer"), "editor-bin"}, editor},
      {"the launching entry before an id no entry has",
       {"org.example.Unknown", std::nullopt, entryPath(system(), "org.example.Viewer"), "editor-bin"}, viewer},
      {"the launching entry, named by the path as given",
       {std::nullopt, std::nullopt, (system() / ".." / "applications" / "org.example.Viewer.desktop").string(), "editor-bin"},
       {"org.example.Viewer", "Viewer", (system() / ".." / "applications" / "org.example.Viewer.desktop").string()}},
      {"a launching entry outside the directories", {std::nullopt, std::nullopt, entryPath(directory_.path(), "org.example.Stray"), "editor-bin"},
       executable},
      {"the launching entry before the window class",
       {std::nullopt, "EditorWindow", entryPath(system(), "org.example.Viewer"), "editor-bin"}, viewer},
      {"the one entry the window class starts", {std::nullopt, "EditorWindow", std::nullopt, "editor-bin"}, editor},
      {"the entry the class starts before an id no entry has", {"org.example.Unknown", "EditorWindow", std::nullopt, "editor-bin"},
       editor},
      {"a class two entries start names neither", {std::nullopt, "Shared", std::nullopt, "editor-bin"}, executable},
      {"a class only a hidden entry starts", {std::nullopt, "HiddenWindow", std::nullopt, "editor-bin"}, executable},
      {"an id no entry has", {"org.example.Unknown", "Shared", std::nullopt, "editor-bin"},
       {"org.example.Unknown", "org.example.Unknown"}},
      {"a hidden entry's id", {"org.example.Hidden", std::nullopt, std::nullopt, "editor-bin"}, {"org.example.Hidden", "org.example.Hidden"}},
      {"an id that no application can have", {"../share/applications/org.example.Viewer", std::nullopt, std::nullopt, "editor-bin"},
       executable},
      {"nothing but the executable", {std::nullopt, std::nullopt, std::nullopt, "editor-bin"}, executable},
      {"nothing at all", {}, {}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EXPECT_EQ(identifyDesktopApplication(testCase.evidence, entries_), testCase.expected);
  }
}

TEST_F(DesktopApplicationIdentityRuleTest, AProcessIsNamedByTheEntryThatLaunchedItButNotByOneItInherited) {
  const auto viewer = entryPath(system(), "org.example.Viewer");
  auto launched = launchedFrom(viewer, false);
  auto inheriting = launchedFrom(viewer, true);
  EXPECT_EQ(launchingDesktopEntry(launched.processID()), viewer);
  EXPECT_EQ(launchingDesktopEntry(inheriting.processID()), std::nullopt);
  EXPECT_EQ(launchingDesktopEntry(static_cast<std::int32_t>(getpid())), std::nullopt);

  EXPECT_EQ(desktopApplicationIdentity(launched.processID(), ApplicationWindowHints{}, entries_),
            (DesktopApplicationIdentity{"org.example.Viewer", "Viewer", viewer}));
  EXPECT_EQ(desktopApplicationIdentity(inheriting.processID(), ApplicationWindowHints{}, entries_),
            (DesktopApplicationIdentity{"sleep", "sleep"}));
  // What the windows name comes first.
  ApplicationWindowHints editorWindow;
  editorWindow.applicationID = "org.example.Editor";
  EXPECT_EQ(desktopApplicationIdentity(launched.processID(), editorWindow, entries_),
            (DesktopApplicationIdentity{"org.example.Editor", "Editor", entryPath(user(), "org.example.Editor")}));
}

}  // namespace
}  // namespace platform
