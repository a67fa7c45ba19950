#pragma once
// The identity of the application a process runs on a Linux desktop, by one rule for every part that
// names applications: the desktop-entry id its windows name (`_GTK_APPLICATION_ID`, else the installed
// entry whose StartupWMClass is their WM_CLASS), else its executable's name, so it is never empty for a
// process that runs; its name is the entry's Name, else the identity. Blocking: asks the desktop entries
// and /proc.
#include <cstdint>
#include <optional>
#include <string>

#include "app/computer_use/applications/application_window_hints.hpp"

namespace wayfern {

struct DesktopApplicationIdentity {
  // Absent only when /proc tells nothing of the process's executable.
  std::optional<std::string> bundleIdentifier;
  std::optional<std::string> localizedName;
  friend bool operator==(const DesktopApplicationIdentity&, const DesktopApplicationIdentity&) = default;
};

// Nothing when the process does not run.
std::optional<DesktopApplicationIdentity> desktopApplicationIdentity(std::int32_t processID,
                                                                     const ComputerApplicationWindowHints& hints);
// The same from the hints of the process's windows as the window list tells them now. Blocking.
std::optional<DesktopApplicationIdentity> desktopApplicationIdentity(std::int32_t processID,
                                                                     platform::WindowInventoryQueries& windows);

// The file name of the process's executable, else the name /proc gives it; nullopt when neither can be read.
std::optional<std::string> executableName(std::int32_t processID);

}  // namespace wayfern
