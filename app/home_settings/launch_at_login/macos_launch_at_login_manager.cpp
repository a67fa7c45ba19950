#include "app/home_settings/launch_at_login/macos_launch_at_login_manager.hpp"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "app/home_settings/launch_at_login/autostart_desktop_entry.hpp"
#include "foundation/files/atomic_file.hpp"
#include "foundation/files/bounded_file_read.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kDefaultDataDirectories = "/usr/local/share:/usr/share";

LaunchAtLoginError posixError(int number, const std::string& subject) {
  return {"POSIX", number, std::error_code(number, std::generic_category()).message() + ": " + subject};
}

std::vector<std::filesystem::path> absoluteEntries(std::string_view list) {
  std::vector<std::filesystem::path> entries;
  while (true) {
    const auto colon = list.find(':');
    const std::filesystem::path entry(std::string(list.substr(0, colon)));
    if (entry.is_absolute()) entries.push_back(entry);
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return entries;
}

}  // namespace

std::optional<MacOSLaunchAtLoginManager::Places> MacOSLaunchAtLoginManager::placesOf(
    const platform::ApplicationLocations& locations, const platform::Environment& environment,
    std::string desktopFileID, std::filesystem::path executable, std::filesystem::path iconFile) {
  const auto configHome = locations.configHome();
  if (!configHome) return std::nullopt;
  std::vector<std::filesystem::path> dataDirectories;
  if (const auto dataHome = locations.dataHome()) dataDirectories.push_back(*dataHome);
  const auto listed = environment.value("XDG_DATA_DIRS");
  auto system = absoluteEntries(listed && !listed->empty() ? *listed : kDefaultDataDirectories);
  dataDirectories.insert(dataDirectories.end(), system.begin(), system.end());
  return Places{.desktopFileID = std::move(desktopFileID),
                .autostartDirectory = *configHome / "autostart",
                .dataDirectories = std::move(dataDirectories),
                .executable = std::move(executable),
                .iconFile = std::move(iconFile)};
}

std::filesystem::path MacOSLaunchAtLoginManager::autostartEntry() const {
  return places_.autostartDirectory / (places_.desktopFileID + ".desktop");
}

std::optional<std::filesystem::path> MacOSLaunchAtLoginManager::installedDesktopEntry() const {
  for (const auto& directory : places_.dataDirectories) {
    auto candidate = directory / "applications" / (places_.desktopFileID + ".desktop");
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  }
  return std::nullopt;
}

bool MacOSLaunchAtLoginManager::executableExists() const {
  std::error_code error;
  return std::filesystem::is_regular_file(places_.executable, error) && ::access(places_.executable.c_str(), X_OK) == 0;
}

std::int64_t MacOSLaunchAtLoginManager::status() {
  if (!installedDesktopEntry() || !executableExists()) return kLoginItemNotFound;
  const auto entry = foundation::readRegularFile(autostartEntry(), kMaximumDesktopEntryBytes);
  if (!entry) return kLoginItemNotRegistered;
  const auto keys = desktopEntryKeys(entry->bytes);
  if (!keys) return kLoginItemNotRegistered;
  if (const auto hidden = keys->find("Hidden"); hidden != keys->end() && hidden->second == "true") {
    return kLoginItemNotRegistered;
  }
  const auto exec = keys->find("Exec");
  if (exec == keys->end()) return kLoginItemNotRegistered;
  const auto program = programOfExecValue(exec->second);
  if (!program || std::filesystem::path(*program).lexically_normal() != places_.executable.lexically_normal()) {
    return kLoginItemNotRegistered;
  }
  return kLoginItemEnabled;
}

std::expected<void, LaunchAtLoginError> MacOSLaunchAtLoginManager::setEnabled(bool enabled) {
  return enabled ? registerEntry() : unregisterEntry();
}

std::expected<void, LaunchAtLoginError> MacOSLaunchAtLoginManager::registerEntry() {
  const auto installed = installedDesktopEntry();
  if (!installed) {
    return std::unexpected(posixError(
        ENOENT, "the application's desktop entry " + places_.desktopFileID +
                    ".desktop is in no applications folder of the data directories; install the application"));
  }
  if (!executableExists()) {
    return std::unexpected(posixError(ENOENT, "the application's program " + places_.executable.string()));
  }
  const auto entry = foundation::readRegularFile(*installed, kMaximumDesktopEntryBytes);
  if (!entry) return std::unexpected(posixError(entry.error().errorNumber, installed->string()));
  const auto exec = execValueForProgram(places_.executable.string());
  if (!exec) {
    return std::unexpected(posixError(EINVAL, "the program's path holds a control character: " +
                                                  places_.executable.string()));
  }
  std::error_code iconError;
  const bool iconPresent =
      !places_.iconFile.empty() && std::filesystem::is_regular_file(places_.iconFile, iconError);
  const auto icon = iconPresent ? iconValueForFile(places_.iconFile.string()) : std::nullopt;
  const auto text = autostartEntryText(entry->bytes, *exec, icon.value_or(""));
  if (!text) return std::unexpected(posixError(EINVAL, installed->string() + " has no [Desktop Entry] group"));
  std::error_code error;
  std::filesystem::create_directories(places_.autostartDirectory, error);
  if (error) return std::unexpected(posixError(error.value(), places_.autostartDirectory.string()));
  const auto written = foundation::writeFileAtomically(autostartEntry(), *text, {.mode = 0644});
  if (!written) return std::unexpected(posixError(written.error().errorNumber, autostartEntry().string()));
  return {};
}

std::expected<void, LaunchAtLoginError> MacOSLaunchAtLoginManager::unregisterEntry() {
  const auto path = autostartEntry();
  if (::unlink(path.c_str()) == 0) return {};
  const int number = errno;
  if (number == ENOENT) return {};
  return std::unexpected(posixError(number, path.string()));
}

}  // namespace wayfern
