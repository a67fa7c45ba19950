#include "app/home_settings/launch_at_login/macos_launch_at_login_manager.hpp"

#include <gtest/gtest.h>

#include "app/home_settings/launch_at_login/autostart_desktop_entry.hpp"
#include "app/home_settings/launch_at_login/testing/installed_application.hpp"

namespace wayfern {
namespace {

using foundation::testing::readTestFile;
using foundation::testing::writeTestFile;

class MacOSLaunchAtLoginManagerTest : public ::testing::Test {
 protected:
  testing::InstalledApplication installed_;
  MacOSLaunchAtLoginManager manager_{installed_.places()};
};

TEST_F(MacOSLaunchAtLoginManagerTest, TheStatusComesFromTheAutostartEntry) {
  const std::string exec = "Exec=" + *execValueForProgram(installed_.executable().string()) + "\n";
  const std::string ours = "[Desktop Entry]\n" + exec;
  const struct {
    const char* name;
    std::optional<std::string> entry;
    std::int64_t status;
  } cases[] = {
      {"no entry", std::nullopt, kLoginItemNotRegistered},
      {"our entry", ours, kLoginItemEnabled},
      {"our entry hidden", ours + "Hidden=true\n", kLoginItemNotRegistered},
      {"another program under our name", "[Desktop Entry]\nExec=/usr/bin/other\n", kLoginItemNotRegistered},
      {"the installed entry's PATH lookup", "[Desktop Entry]\nExec=corvane-talvo %U\n", kLoginItemNotRegistered},
      {"no main group", "[Desktop Action x]\n" + exec, kLoginItemNotRegistered},
  };
  for (const auto& row : cases) {
    std::filesystem::remove(installed_.autostartEntry());
    if (row.entry) writeTestFile(installed_.autostartEntry(), *row.entry);
    EXPECT_EQ(manager_.status(), row.status) << row.name;
  }
}

TEST_F(MacOSLaunchAtLoginManagerTest, WithoutOurDesktopEntryOrProgramTheItemIsNotFound) {
  auto places = installed_.places();
  places.dataDirectories = {installed_.root() / "nowhere"};
  MacOSLaunchAtLoginManager withoutEntry(places);
  EXPECT_EQ(withoutEntry.status(), kLoginItemNotFound);
  const auto refused = withoutEntry.setEnabled(true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().domain, "POSIX");
  EXPECT_EQ(refused.error().code, ENOENT);
  EXPECT_TRUE(refused.error().localizedDescription.starts_with("No such file or directory: ")) << refused.error().localizedDescription;
  EXPECT_FALSE(std::filesystem::exists(installed_.autostartEntry()));

  std::filesystem::remove(installed_.executable());
  EXPECT_EQ(manager_.status(), kLoginItemNotFound);
  EXPECT_EQ(manager_.setEnabled(true).error().code, ENOENT);
}

TEST_F(MacOSLaunchAtLoginManagerTest, RegisteringWritesTheInstalledEntryStartingOurProgram) {
  ASSERT_TRUE(manager_.setEnabled(true));
  EXPECT_EQ(manager_.status(), kLoginItemEnabled);
  const std::string written = readTestFile(installed_.autostartEntry());
  const auto keys = desktopEntryKeys(written);
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->at("Name"), "Corvane Talvo");
  EXPECT_EQ(programOfExecValue(keys->at("Exec")), installed_.executable().string());
  struct ::stat status {};
  ASSERT_EQ(::stat(installed_.autostartEntry().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);

  // A second registration reaches the files as well, and replaces a foreign entry.
  writeTestFile(installed_.autostartEntry(), "[Desktop Entry]\nExec=/usr/bin/other\n");
  ASSERT_TRUE(manager_.setEnabled(true));
  EXPECT_EQ(manager_.status(), kLoginItemEnabled);

  ASSERT_TRUE(manager_.setEnabled(false));
  EXPECT_FALSE(std::filesystem::exists(installed_.autostartEntry()));
  EXPECT_EQ(manager_.status(), kLoginItemNotRegistered);
  EXPECT_TRUE(manager_.setEnabled(false)) << "removing an absent entry succeeds";
}

// The installed entry's icon name is in no icon theme: the entry names the package's icon file, while there
// is one, so the desktop's list of startup programs shows it.
TEST_F(MacOSLaunchAtLoginManagerTest, TheEntryNamesThePackagesIconFile) {
  const auto icon = installed_.root() / "Corvane Talvo" / "Contents" / "Resources" / "Icons" / "Brand \\ icon.svg";
  writeTestFile(icon, "<svg/>");
  const struct {
    const char* name;
    std::filesystem::path iconFile;
    std::string icon;
  } cases[] = {
      {"the package's icon", icon, icon.string()},
      {"no icon given", {}, "WayfernMenuBarIcon"},
      {"an icon file that is not there", installed_.root() / "missing.svg", "WayfernMenuBarIcon"},
  };
  for (const auto& row : cases) {
    auto places = installed_.places();
    places.iconFile = row.iconFile;
    MacOSLaunchAtLoginManager manager(places);
    ASSERT_TRUE(manager.setEnabled(true)) << row.name;
    const std::string written = readTestFile(installed_.autostartEntry());
    EXPECT_EQ(written.find("Icon="), written.rfind("Icon=")) << row.name << ": one Icon line\n" << written;
    const auto keys = desktopEntryKeys(written);
    ASSERT_TRUE(keys) << row.name;
    // The value as a desktop reads it: the escaped backslash is one.
    std::string read = keys->at("Icon");
    for (auto at = read.find("\\\\"); at != std::string::npos; at = read.find("\\\\", at + 1)) read.erase(at, 1);
    EXPECT_EQ(read, row.icon) << row.name;
    EXPECT_EQ(manager.status(), kLoginItemEnabled) << row.name;
  }
}

TEST_F(MacOSLaunchAtLoginManagerTest, AnAutostartFolderThatCannotBeWrittenGivesThePosixFailure) {
  // A file where the folder should be: the superuser the tests may run as cannot write there either.
  writeTestFile(installed_.configHome() / "autostart", "not a folder");
  const auto refused = manager_.setEnabled(true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (LaunchAtLoginError{"POSIX", ENOTDIR,
                                                  "Not a directory: " + (installed_.configHome() / "autostart").string()}));
}

TEST(MacOSLaunchAtLoginManagerPlaces, TheyFollowTheXdgVariables) {
  const auto environment = platform::Environment::of(
      {{"XDG_CONFIG_HOME", "/c"}, {"XDG_DATA_HOME", "/d"}, {"XDG_DATA_DIRS", "/s1:relative:/s2"}, {"HOME", "/h"}});
  const auto places = MacOSLaunchAtLoginManager::placesOf(platform::ApplicationLocations(environment), environment,
                                                          "ai.corvane.talvo", "/opt/app");
  ASSERT_TRUE(places);
  EXPECT_EQ(places->autostartDirectory, "/c/autostart");
  EXPECT_EQ(places->dataDirectories, (std::vector<std::filesystem::path>{"/d", "/s1", "/s2"}));

  const auto bare = platform::Environment::of({{"HOME", "/h"}});
  EXPECT_EQ(MacOSLaunchAtLoginManager::placesOf(platform::ApplicationLocations(bare), bare, "id", "/x")->dataDirectories,
            (std::vector<std::filesystem::path>{"/h/.local/share", "/usr/local/share", "/usr/share"}));
  const auto homeless = platform::Environment::of({});
  EXPECT_FALSE(MacOSLaunchAtLoginManager::placesOf(platform::ApplicationLocations(homeless), homeless, "id", "/x"));
}

}  // namespace
}  // namespace wayfern
