#pragma once
// ComputerProgramApplications: the workspace as the computer program's application calls see it: the
// running applications with their identities, the installed applications a program may name, and the
// launch of one in the background. An application's identity ("bundle identifier") is its desktop-file id.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace wayfern {

struct ComputerProgramRunningApplication {
  std::int32_t processID = 0;
  std::optional<std::string> bundleIdentifier;
  std::optional<std::string> localizedName;
  // The application's desktop entry, when it has one.
  std::optional<std::string> bundlePath;
  friend bool operator==(const ComputerProgramRunningApplication&, const ComputerProgramRunningApplication&) = default;
};

// An installed application: a desktop entry of the XDG application directories.
struct ComputerProgramInstalledApplication {
  std::string bundleIdentifier;
  std::string path;
  std::optional<std::string> localizedName;
  friend bool operator==(const ComputerProgramInstalledApplication&, const ComputerProgramInstalledApplication&) = default;
};

class ComputerProgramApplications {
 public:
  virtual ~ComputerProgramApplications() = default;
  virtual std::vector<ComputerProgramRunningApplication> runningApplications() = 0;
  virtual std::optional<ComputerProgramInstalledApplication> installedByIdentifier(const std::string& bundleIdentifier) = 0;
  virtual std::optional<ComputerProgramInstalledApplication> installedByName(const std::string& name) = 0;
  // Only desktop entries inside the application directories: any other path answers nothing.
  virtual std::optional<ComputerProgramInstalledApplication> installedAtPath(const std::string& standardizedPath) = 0;
  // Starts the application without bringing it to the front; the running application, or the error's text.
  // Reads the entry and spawns: like the look-ups, call it on the blocking executor.
  virtual std::expected<ComputerProgramRunningApplication, std::string> launch(
      const ComputerProgramInstalledApplication& application) = 0;
};

}  // namespace wayfern
