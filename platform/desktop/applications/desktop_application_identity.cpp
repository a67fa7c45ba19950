#include "platform/desktop/applications/desktop_application_identity.hpp"

#include <gio/gio.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace platform {
namespace {

constexpr std::string_view kLaunchedEntryVariable = "GIO_LAUNCHED_DESKTOP_FILE=";
constexpr std::string_view kLaunchedProcessVariable = "GIO_LAUNCHED_DESKTOP_FILE_PID=";
// A process environment larger than this is not read for its launching entry.
constexpr std::streamsize kMaximumEnvironmentBytes = 1 << 20;

std::string processDirectory(std::int32_t processID) { return "/proc/" + std::to_string(processID); }

// The entry the evidence names, strongest first; a class that several entries start names none of them.
std::optional<DesktopEntry> namedEntry(const DesktopApplicationEvidence& evidence, const DesktopEntryDirectories& entries) {
  if (evidence.windowApplicationID) {
    if (auto entry = entries.withIdentifier(*evidence.windowApplicationID)) return entry;
  }
  if (evidence.launchingEntryPath) {
    if (auto entry = entries.atPath(*evidence.launchingEntryPath)) return entry;
  }
  if (evidence.windowClass) {
    auto starting = entries.startingWindowClass(*evidence.windowClass);
    if (starting.size() == 1) return std::move(starting.front());
  }
  return std::nullopt;
}

}  // namespace

DesktopApplicationIdentity identifyDesktopApplication(const DesktopApplicationEvidence& evidence,
                                                      const DesktopEntryDirectories& entries) {
  if (auto entry = namedEntry(evidence, entries)) {
    auto name = entry->name.value_or(entry->identifier);
    return {std::move(entry->identifier), std::move(name), std::move(entry->path)};
  }
  // An id no entry has still names the application, when it is one an application can have.
  const bool applicationID = evidence.windowApplicationID && g_application_id_is_valid(evidence.windowApplicationID->c_str());
  const auto& identifier = applicationID ? evidence.windowApplicationID : evidence.executable;
  return {identifier, identifier};
}

std::optional<std::string> executableName(std::int32_t processID) {
  if (processID <= 0) return std::nullopt;
  std::error_code error;
  const auto executable = std::filesystem::read_symlink(processDirectory(processID) + "/exe", error);
  if (!error && !executable.filename().empty()) return executable.filename().string();
  std::ifstream command(processDirectory(processID) + "/comm");
  std::string name;
  if (std::getline(command, name) && !name.empty()) return name;
  return std::nullopt;
}

std::optional<std::string> launchingDesktopEntry(std::int32_t processID) {
  if (processID <= 0) return std::nullopt;
  std::ifstream environment(processDirectory(processID) + "/environ", std::ios::binary);
  if (!environment) return std::nullopt;
  std::string variables(static_cast<std::size_t>(kMaximumEnvironmentBytes), '\0');
  environment.read(variables.data(), kMaximumEnvironmentBytes);
  variables.resize(static_cast<std::size_t>(environment.gcount()));
  std::optional<std::string_view> entry;
  std::optional<std::int32_t> launchedProcess;
  for (std::size_t start = 0; start < variables.size();) {
    const auto end = std::min(variables.find('\0', start), variables.size());
    const std::string_view variable(variables.data() + start, end - start);
    if (variable.starts_with(kLaunchedEntryVariable)) entry = variable.substr(kLaunchedEntryVariable.size());
    if (variable.starts_with(kLaunchedProcessVariable)) {
      const auto digits = variable.substr(kLaunchedProcessVariable.size());
      std::int32_t value = 0;
      const auto [last, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
      if (failure == std::errc() && last == digits.data() + digits.size()) launchedProcess = value;
    }
    start = end + 1;
  }
  if (!entry || entry->empty() || launchedProcess != processID) return std::nullopt;
  return std::string(*entry);
}

std::optional<DesktopApplicationIdentity> desktopApplicationIdentity(std::int32_t processID,
                                                                     const ApplicationWindowHints& hints,
                                                                     const DesktopEntryDirectories& entries) {
  if (processID <= 0) return std::nullopt;
  std::error_code error;
  if (!std::filesystem::exists(processDirectory(processID), error)) return std::nullopt;
  return identifyDesktopApplication(
      {hints.applicationID, hints.windowClass, launchingDesktopEntry(processID), executableName(processID)}, entries);
}

std::optional<DesktopApplicationIdentity> desktopApplicationIdentity(std::int32_t processID,
                                                                     const ApplicationWindowHints& hints) {
  return desktopApplicationIdentity(processID, hints, DesktopEntryDirectories());
}

std::optional<DesktopApplicationIdentity> desktopApplicationIdentity(std::int32_t processID,
                                                                     WindowInventoryQueries& windows) {
  return desktopApplicationIdentity(processID, readProcessWindowHints(windows, processID));
}

}  // namespace platform
