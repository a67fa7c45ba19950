#include "app/computer_use/program_native/desktop_entry_applications.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "foundation/testing/temporary_directory.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern {
namespace {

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

}  // namespace
}  // namespace wayfern
