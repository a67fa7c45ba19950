#pragma once
// The entry of the Chrome installation inspection: the running Chrome's main process and its user data
// directory, the profile in use (the source window's, recognised by its title, or the last used one)
// and what that profile records about the extension. Never fails: every problem is evidence.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/browser_installation/chrome_distribution.hpp"
#include "platform/browser_installation/chrome_installation_evidence.hpp"
#include "platform/browser_installation/installation_error.hpp"
#include "platform/browser_installation/process_table.hpp"

namespace platform {

// The window a turn came from, when the inspection is for one.
struct ChromeInspectionSourceWindow {
  std::optional<std::string> bundleIdentifier;
  std::optional<std::int32_t> processIdentifier;
  std::optional<std::string> windowTitle;
};

struct ChromeInstallationInspection {
  const ChromeDistribution& distribution = googleChromeDistribution();
  ProcessTable& processes = systemProcessTable();
  std::string extensionIdentifier;

  BrowserChromeInstallationEvidence inspect(const ChromeInspectionSourceWindow& source = {}) const;
};

// Chrome's main process: no "--type=" argument, and a parent that is not the distribution's program. A
// child read just after its fork still shows its parent's arguments, so only its parentage tells it apart.
bool isChromeMainProcess(ProcessTable& processes, std::int32_t processID, const ChromeDistribution& distribution);

// The one main process of the distribution, or none; more than one fails with file-read-unknown, a table
// that cannot be listed with file-read-no-permission.
std::expected<std::optional<std::int32_t>, InstallationError> findRunningChromeProcess(
    ProcessTable& processes, const ChromeDistribution& distribution);

// An unreadable argument area fails with file-read-no-permission, a malformed one as corrupt.
std::expected<std::vector<std::string>, InstallationError> readProcessArguments(ProcessTable& processes,
                                                                                std::int32_t processID);

// The directory "--user-data-dir" names (the separate form first, then "--user-data-dir=…"), or the
// default; nothing when the option names no absolute path.
std::optional<std::string> resolveChromeUserDataDirectory(const std::vector<std::string>& arguments,
                                                          const std::string& defaultDirectory);

}  // namespace platform
