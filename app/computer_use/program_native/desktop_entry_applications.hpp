#pragma once
// DesktopEntryApplications: the workspace of the computer program on a Linux desktop. Installed
// applications are the desktop entries of the XDG application directories (`$XDG_DATA_HOME/applications`,
// then each of `$XDG_DATA_DIRS`); a program may name one by its desktop-file id, its Name or the path of its
// entry, never by any other file. Running applications are the owners of the desktop's shown windows,
// named by the desktop's application identity (app/computer_use/applications), the same the listings name
// them by. Launches go through GIO (into another session, when the launch environment names its bus, a
// D-Bus activatable entry runs by its Exec line); the launched process is reaped when it ends, never
// killed. Blocking: the desktop and the file system are asked.
#include <filesystem>
#include <vector>

#include "app/computer_use/program_native/computer_program_applications.hpp"
#include "platform/desktop/applications/desktop_entry_directories.hpp"
#include "platform/desktop/window_inventory_queries.hpp"

namespace wayfern {

class DesktopEntryApplications final : public ComputerProgramApplications {
 public:
  // The directories of the environment, first the user's.
  static std::vector<std::filesystem::path> applicationDirectories() { return platform::DesktopEntryDirectories::environmentDirectories(); }

  // `launchEnvironment` ("NAME=value") is set for launched applications on top of this process's own.
  DesktopEntryApplications(platform::WindowInventoryQueries& windows, std::vector<std::filesystem::path> directories,
                           std::vector<std::string> launchEnvironment = {});

  std::vector<ComputerProgramRunningApplication> runningApplications() override;
  std::optional<ComputerProgramInstalledApplication> installedByIdentifier(const std::string& bundleIdentifier) override;
  std::optional<ComputerProgramInstalledApplication> installedByName(const std::string& name) override;
  std::optional<ComputerProgramInstalledApplication> installedAtPath(const std::string& standardizedPath) override;
  std::expected<ComputerProgramRunningApplication, std::string> launch(
      const ComputerProgramInstalledApplication& application) override;

 private:
  platform::WindowInventoryQueries& windows_;
  platform::DesktopEntryDirectories entries_;
  std::vector<std::string> launchEnvironment_;
};

}  // namespace wayfern
