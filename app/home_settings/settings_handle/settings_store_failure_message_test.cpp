#include "app/home_settings/settings_handle/settings_store_failure_message.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace wayfern {
namespace {

using Failure = SettingsStoreFailure;

TEST(SettingsStoreFailureMessage, PathsBelowTheHomeDirectoryAreShownFromTilde) {
  struct Case {
    const char* path;
    const char* home;
    const char* shown;
  };
  for (const Case& c : {Case{"/home/ann/.local/share/x/settings.json", "/home/ann", "~/.local/share/x/settings.json"},
                        Case{"/home/ann/.local/share/x", "/home/ann/", "~/.local/share/x"},
                        Case{"/home/ann", "/home/ann", "~"},
                        Case{"/home/anna/settings.json", "/home/ann", "/home/anna/settings.json"},
                        Case{"/srv/data/settings.json", "/home/ann", "/srv/data/settings.json"},
                        Case{"/srv/data/settings.json", "", "/srv/data/settings.json"},
                        Case{"/srv/data/settings.json", "/", "/srv/data/settings.json"}}) {
    EXPECT_EQ(pathShownFromHome(c.path, c.home), c.shown) << c.path << " under " << c.home;
  }
}

TEST(SettingsStoreFailureMessage, SaysWhatIsWrongWhereAndWhatToDo) {
  const std::string home = "/home/ann";
  const std::string folder = home + "/.local/share/Corvane Talvo/Settings";
  const std::string file = folder + "/settings-v1.json";
  struct Case {
    const char* name;
    Failure failure;
    std::vector<std::string> says;
  };
  const Case cases[] = {
      {"open folder", Failure::insecurePermissions(folder, 0755),
       {"~/.local/share/Corvane Talvo/Settings is not private to you (permissions 0755)", "chmod 700",
        "left as it is"}},
      {"open file", Failure::insecurePermissions(file, 0644),
       {"~/.local/share/Corvane Talvo/Settings/settings-v1.json", "0644", "chmod 600", "left as it is"}},
      {"unreadable file", Failure::fileReadFailed(file, EACCES),
       {"cannot be read", "~/.local/share/Corvane Talvo/Settings/settings-v1.json", "Permission denied",
        "left as it is"}},
      {"damaged file", Failure::decodingFailed(file), {"damaged", "Move it aside", "left as it is"}},
      {"too large", Failure::fileTooLarge(file, 2'000'000), {"2000000 bytes", "Move it aside"}},
      {"newer format", Failure::unsupportedSchemaVersion(14, 13), {"format 14", "format 13", "left as it is"}},
      {"folder not creatable", Failure::directoryCreationFailed(folder, ENOTDIR),
       {"~/.local/share/Corvane Talvo/Settings cannot be created", "Not a directory", "parent folder"}},
      {"write failed", Failure::atomicReplaceFailed(file, ENOSPC), {"could not be saved", "No space left", "disk space"}},
      {"list full", Failure::threadPermissionSnapshotLimitReached(), {"Delete or archive old conversations"}},
  };
  for (const auto& c : cases) {
    const std::string message = settingsFailureMessage(c.failure, home);
    for (const auto& part : c.says) EXPECT_NE(message.find(part), std::string::npos) << c.name << ": " << message;
    EXPECT_EQ(message.find(home + "/"), std::string::npos) << c.name << ": " << message;
  }
}

}  // namespace
}  // namespace wayfern
