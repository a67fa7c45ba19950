#include "app/computer_use/program_native/desktop_entry_applications.hpp"

#include <gio/gdesktopappinfo.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "app/computer_use/accessibility_enablement/running_applications.hpp"
#include "platform/child_reaper.hpp"

namespace wayfern {

namespace {

constexpr std::string_view kDesktopEntrySuffix = ".desktop";
constexpr std::string_view kLaunchedEntryVariable = "GIO_LAUNCHED_DESKTOP_FILE=";
// A process environment larger than this is not read for its launching entry.
constexpr std::streamsize kMaximumEnvironmentBytes = 1 << 20;

struct DesktopEntryObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using DesktopAppInfoHandle = std::unique_ptr<GDesktopAppInfo, DesktopEntryObjectRelease>;

bool isDesktopEntryIdentifier(const std::string& identifier) {
  return !identifier.empty() && identifier.find('/') == std::string::npos && identifier != "." && identifier != "..";
}

std::optional<std::string> launchingEntryOf(std::int32_t processID) {
  std::ifstream environment("/proc/" + std::to_string(processID) + "/environ", std::ios::binary);
  if (!environment) return std::nullopt;
  std::string entries(static_cast<std::size_t>(kMaximumEnvironmentBytes), '\0');
  environment.read(entries.data(), kMaximumEnvironmentBytes);
  entries.resize(static_cast<std::size_t>(environment.gcount()));
  std::size_t start = 0;
  while (start < entries.size()) {
    const auto end = std::min(entries.find('\0', start), entries.size());
    const std::string_view entry(entries.data() + start, end - start);
    if (entry.starts_with(kLaunchedEntryVariable)) return std::string(entry.substr(kLaunchedEntryVariable.size()));
    start = end + 1;
  }
  return std::nullopt;
}

void reapLaunchedProcess(GDesktopAppInfo*, GPid processID, gpointer) {
  const auto descriptor = static_cast<int>(syscall(SYS_pidfd_open, processID, 0));
  if (descriptor >= 0) platform::ChildReaper::shared().adopt(descriptor);
}

}  // namespace

std::vector<std::filesystem::path> DesktopEntryApplications::applicationDirectories() {
  std::vector<std::filesystem::path> directories;
  directories.emplace_back(std::filesystem::path(g_get_user_data_dir()) / "applications");
  for (const gchar* const* directory = g_get_system_data_dirs(); *directory != nullptr; ++directory) {
    directories.emplace_back(std::filesystem::path(*directory) / "applications");
  }
  return directories;
}

DesktopEntryApplications::DesktopEntryApplications(platform::WindowListQueries& windows,
                                                   std::vector<std::filesystem::path> directories,
                                                   std::vector<std::string> launchEnvironment)
    : windows_(windows), launchEnvironment_(std::move(launchEnvironment)) {
  for (auto& directory : directories) {
    std::error_code error;
    auto canonical = std::filesystem::weakly_canonical(directory, error);
    directories_.push_back(error ? std::move(directory) : std::move(canonical));
  }
}

std::optional<ComputerProgramInstalledApplication> DesktopEntryApplications::entryAt(const std::filesystem::path& path) const {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  DesktopAppInfoHandle info(g_desktop_app_info_new_from_filename(path.c_str()));
  if (!info || g_desktop_app_info_get_is_hidden(info.get())) return std::nullopt;
  auto identifier = path.filename().string();
  identifier.resize(identifier.size() - kDesktopEntrySuffix.size());
  const char* name = g_app_info_get_name(G_APP_INFO(info.get()));
  return ComputerProgramInstalledApplication{identifier, path.string(),
                                             name != nullptr ? std::optional<std::string>(name) : std::nullopt};
}

std::optional<ComputerProgramInstalledApplication> DesktopEntryApplications::installedByIdentifier(
    const std::string& bundleIdentifier) {
  if (!isDesktopEntryIdentifier(bundleIdentifier)) return std::nullopt;
  for (const auto& directory : directories_) {
    if (auto entry = entryAt(directory / (bundleIdentifier + std::string(kDesktopEntrySuffix)))) return entry;
  }
  return std::nullopt;
}

std::optional<ComputerProgramInstalledApplication> DesktopEntryApplications::installedByName(const std::string& name) {
  std::set<std::string> seenIdentifiers;
  for (const auto& directory : directories_) {
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator entries(directory, error), end; !error && entries != end; entries.increment(error)) {
      if (entries->path().extension() == kDesktopEntrySuffix) files.push_back(entries->path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      // An entry of an earlier directory hides the entries of the same id after it.
      if (!seenIdentifiers.insert(file.filename().string()).second) continue;
      auto entry = entryAt(file);
      if (entry && entry->localizedName == name) return entry;
    }
  }
  return std::nullopt;
}

std::optional<ComputerProgramInstalledApplication> DesktopEntryApplications::installedAtPath(const std::string& standardizedPath) {
  const std::filesystem::path path(standardizedPath);
  if (path.extension() != kDesktopEntrySuffix) return std::nullopt;
  std::error_code error;
  const auto canonical = std::filesystem::canonical(path, error);
  if (error) return std::nullopt;
  for (const auto& directory : directories_) {
    if (canonical.parent_path() == directory) {
      auto entry = entryAt(canonical);
      if (entry) entry->path = standardizedPath;
      return entry;
    }
  }
  return std::nullopt;
}

std::vector<ComputerProgramRunningApplication> DesktopEntryApplications::runningApplications() {
  std::vector<ComputerProgramRunningApplication> applications;
  const auto windows = windows_.copyOnScreenWindowList();
  if (!windows) return applications;
  std::set<std::int32_t> seen;
  for (const auto& record : *windows) {
    const auto* owner = record.find(platform::window_record_key::ownerPID);
    const auto processID = owner != nullptr ? owner->integerValue() : std::nullopt;
    if (!processID || *processID <= 0 || !seen.insert(static_cast<std::int32_t>(*processID)).second) continue;
    ComputerProgramRunningApplication application{static_cast<std::int32_t>(*processID), {}, {}, {}};
    if (const auto launching = launchingEntryOf(application.processID)) {
      if (const auto entry = installedAtPath(*launching)) {
        application.bundleIdentifier = entry->bundleIdentifier;
        application.localizedName = entry->localizedName;
        application.bundlePath = entry->path;
      }
    }
    if (!application.bundleIdentifier) {
      application.bundleIdentifier = executableName(application.processID);
      application.localizedName = application.bundleIdentifier;
    }
    applications.push_back(std::move(application));
  }
  return applications;
}

std::expected<ComputerProgramRunningApplication, std::string> DesktopEntryApplications::launch(
    const ComputerProgramInstalledApplication& application) {
  DesktopAppInfoHandle info(g_desktop_app_info_new_from_filename(application.path.c_str()));
  if (!info) return std::unexpected("the desktop entry " + application.path + " cannot be read");
  GPid launchedProcess = 0;
  GError* error = nullptr;
  const auto recordProcess = +[](GDesktopAppInfo* launched, GPid processID, gpointer data) {
    *static_cast<GPid*>(data) = processID;
    reapLaunchedProcess(launched, processID, nullptr);
  };
  // A plain launch context: no startup notification and no user timestamp, so the window manager does not
  // give the new window the focus.
  std::unique_ptr<GAppLaunchContext, DesktopEntryObjectRelease> context(g_app_launch_context_new());
  for (const auto& variable : launchEnvironment_) {
    const auto separator = variable.find('=');
    if (separator == std::string::npos) continue;
    g_app_launch_context_setenv(context.get(), variable.substr(0, separator).c_str(), variable.substr(separator + 1).c_str());
  }
  const gboolean launched = g_desktop_app_info_launch_uris_as_manager(
      info.get(), nullptr, context.get(), static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
      nullptr, recordProcess, &launchedProcess, &error);
  if (!launched) {
    std::string cause = error != nullptr ? error->message : "the launch failed";
    g_clear_error(&error);
    return std::unexpected(std::move(cause));
  }
  return ComputerProgramRunningApplication{launchedProcess, application.bundleIdentifier, application.localizedName,
                                              application.path};
}

}  // namespace wayfern
