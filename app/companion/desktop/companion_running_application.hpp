#pragma once
// The running application that owns a process, as the desktop's identity rule names it: the interface
// the recovery descriptor capture asks, so that the capture names applications exactly as the rest of
// the application does (DesktopCompanionRunningApplications reads it by the rule of
// platform/desktop/applications; tests hand in fixed ones).
#include <cstdint>
#include <optional>
#include <string>

namespace wayfern {

struct CompanionRunningApplication {
  // The application's "bundle identifier": the desktop-file id of its installed entry, else the application
  // id its windows name, else its executable.
  std::optional<std::string> bundleIdentifier;
  std::optional<std::string> localizedName;
  friend bool operator==(const CompanionRunningApplication&, const CompanionRunningApplication&) = default;
};

class CompanionRunningApplicationReading {
 public:
  virtual ~CompanionRunningApplicationReading() = default;
  // Nothing when no running process has the ID. Blocking (the file system and the window list): call it
  // off the main context.
  virtual std::optional<CompanionRunningApplication> runningApplication(std::int32_t processID) = 0;
};

}  // namespace wayfern
