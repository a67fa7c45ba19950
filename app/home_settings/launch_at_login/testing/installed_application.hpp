#pragma once
// For the launch-at-login tests: an installed application in a temporary folder (its desktop entry in
// a data directory, its program in a package) and a configuration home of its own.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "app/home_settings/launch_at_login/macos_launch_at_login_manager.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern::testing {

inline constexpr const char* kInstalledDesktopEntry =
    "[Desktop Entry]\nType=Application\nName=Corvane Talvo\nExec=corvane-talvo %U\nIcon=WayfernMenuBarIcon\n"
    "Terminal=false\nMimeType=x-scheme-handler/corvane-talvo;\n";

class InstalledApplication {
 public:
  InstalledApplication() {
    foundation::testing::writeTestFile(dataDirectory() / "applications" / "ai.corvane.talvo.desktop",
                                       kInstalledDesktopEntry);
    foundation::testing::writeTestFile(executable(), "#!/bin/sh\n");
    ::chmod(executable().c_str(), 0755);
    std::filesystem::create_directories(configHome());
  }

  std::filesystem::path dataDirectory() const { return root_.path() / "share"; }
  std::filesystem::path configHome() const { return root_.path() / "config"; }
  std::filesystem::path executable() const { return root_.path() / "Corvane Talvo" / "Contents" / "MacOS" / "corvane-talvo"; }
  std::filesystem::path autostartEntry() const { return configHome() / "autostart" / "ai.corvane.talvo.desktop"; }
  std::filesystem::path root() const { return root_.path(); }

  MacOSLaunchAtLoginManager::Places places() const {
    return {.desktopFileID = "ai.corvane.talvo",
            .autostartDirectory = configHome() / "autostart",
            .dataDirectories = {root_.path() / "empty-data-home", dataDirectory()},
            .executable = executable()};
  }

 private:
  foundation::testing::TemporaryDirectory root_;
};

}  // namespace wayfern::testing
