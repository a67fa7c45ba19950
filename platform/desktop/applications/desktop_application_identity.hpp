#pragma once
// The identity of the application a process runs on a Linux desktop, by one rule for every part that
// names applications (listings, the application a program resolves, the compatibility tables): the
// installed desktop entry the process's windows name (`_GTK_APPLICATION_ID`), else the entry that launched
// the process itself (GIO_LAUNCHED_DESKTOP_FILE), else the one installed entry whose StartupWMClass is its
// windows' WM_CLASS, else the valid application id its windows name though no entry has it, else its
// executable's name; so it is never empty for a process that runs. Its name is the entry's Name, else the
// identity. Blocking: asks the desktop entries and /proc.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/desktop/applications/application_window_hints.hpp"
#include "platform/desktop/applications/desktop_entry_directories.hpp"
#include "platform/desktop/window_inventory_queries.hpp"

namespace platform {

// What tells which application a process runs.
struct DesktopApplicationEvidence {
  std::optional<std::string> windowApplicationID;
  std::optional<std::string> windowClass;
  // The entry GIO launched this very process from; a variable its children inherit is not theirs.
  std::optional<std::string> launchingEntryPath;
  std::optional<std::string> executable;
};

struct DesktopApplicationIdentity {
  // Absent only when nothing tells of the process's application.
  std::optional<std::string> bundleIdentifier;
  std::optional<std::string> localizedName;
  // The installed entry the identity is, when it is one.
  std::optional<std::filesystem::path> entryPath{};
  friend bool operator==(const DesktopApplicationIdentity&, const DesktopApplicationIdentity&) = default;
};

DesktopApplicationIdentity identifyDesktopApplication(const DesktopApplicationEvidence& evidence,
                                                      const DesktopEntryDirectories& entries);

// Nothing when the process does not run.
std::optional<DesktopApplicationIdentity> desktopApplicationIdentity(std::int32_t processID,
                                                                     const ApplicationWindowHints& hints,
                                                                     const DesktopEntryDirectories& entries);
// The same over the entries of the environment's application directories.
std::optional<DesktopApplicationIdentity> desktopApplicationIdentity(std::int32_t processID,
                                                                     const ApplicationWindowHints& hints);
// The same from the hints of the process's windows as the window list tells them now. Blocking.
std::optional<DesktopApplicationIdentity> desktopApplicationIdentity(std::int32_t processID,
                                                                     WindowInventoryQueries& windows);

// The file name of the process's executable, else the name /proc gives it; nullopt when neither can be read.
std::optional<std::string> executableName(std::int32_t processID);

// The desktop entry GIO launched the process from: GIO_LAUNCHED_DESKTOP_FILE of its environment, when
// GIO_LAUNCHED_DESKTOP_FILE_PID there is the process itself; nullopt when unset, inherited or unreadable.
std::optional<std::string> launchingDesktopEntry(std::int32_t processID);

}  // namespace platform
