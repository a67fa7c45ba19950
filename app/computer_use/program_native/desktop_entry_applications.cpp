#include "app/computer_use/program_native/desktop_entry_applications.hpp"

#include <gio/gdesktopappinfo.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string_view>

#include "app/computer_use/applications/application_window_hints.hpp"
#include "platform/child_reaper.hpp"
#include "platform/desktop/applications/desktop_application_identity.hpp"

namespace wayfern {

namespace {

constexpr std::string_view kSessionBusVariable = "DBUS_SESSION_BUS_ADDRESS=";

struct DesktopEntryObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using DesktopAppInfoHandle = std::unique_ptr<GDesktopAppInfo, DesktopEntryObjectRelease>;

std::optional<ComputerProgramInstalledApplication> installedApplication(std::optional<platform::DesktopEntry> entry) {
  if (!entry) return std::nullopt;
  return ComputerProgramInstalledApplication{std::move(entry->identifier), entry->path.string(), std::move(entry->name)};
}

// Whether `environment` names a session bus other than this process's own.
bool namesAnotherSessionBus(const std::vector<std::string>& environment) {
  const char* own = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  return std::ranges::any_of(environment, [own](const std::string& variable) {
    return variable.starts_with(kSessionBusVariable) && (own == nullptr || variable.substr(kSessionBusVariable.size()) != own);
  });
}

// The entry as it is launched. GIO starts a D-Bus activatable entry over this process's own session bus,
// whatever bus the launch environment names; for a launch into another session the entry runs by its Exec
// line instead, so the application comes up on that session's bus and display.
DesktopAppInfoHandle launchableEntry(const std::string& path, bool anotherSession) {
  DesktopAppInfoHandle info(g_desktop_app_info_new_from_filename(path.c_str()));
  if (!info || !anotherSession || !g_desktop_app_info_get_boolean(info.get(), G_KEY_FILE_DESKTOP_KEY_DBUS_ACTIVATABLE)) {
    return info;
  }
  std::unique_ptr<GKeyFile, decltype(&g_key_file_unref)> keys(g_key_file_new(), &g_key_file_unref);
  if (!g_key_file_load_from_file(keys.get(), path.c_str(), G_KEY_FILE_KEEP_TRANSLATIONS, nullptr)) return nullptr;
  g_key_file_remove_key(keys.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_DBUS_ACTIVATABLE, nullptr);
  return DesktopAppInfoHandle(g_desktop_app_info_new_from_keyfile(keys.get()));
}

void reapLaunchedProcess(GDesktopAppInfo*, GPid processID, gpointer) {
  const auto descriptor = static_cast<int>(syscall(SYS_pidfd_open, processID, 0));
  if (descriptor >= 0) platform::ChildReaper::shared().adopt(descriptor);
}

}  // namespace

DesktopEntryApplications::DesktopEntryApplications(platform::WindowInventoryQueries& windows,
                                                   std::vector<std::filesystem::path> directories,
                                                   std::vector<std::string> launchEnvironment)
    : windows_(windows), entries_(std::move(directories)), launchEnvironment_(std::move(launchEnvironment)) {}

std::optional<ComputerProgramInstalledApplication> DesktopEntryApplications::installedByIdentifier(
    const std::string& bundleIdentifier) {
  return installedApplication(entries_.withIdentifier(bundleIdentifier));
}

std::optional<ComputerProgramInstalledApplication> DesktopEntryApplications::installedByName(const std::string& name) {
  return installedApplication(entries_.withName(name));
}

std::optional<ComputerProgramInstalledApplication> DesktopEntryApplications::installedAtPath(const std::string& standardizedPath) {
  return installedApplication(entries_.atPath(standardizedPath));
}

std::vector<ComputerProgramRunningApplication> DesktopEntryApplications::runningApplications() {
  std::vector<ComputerProgramRunningApplication> applications;
  const auto windows = MacOSComputerWindowRecord::listWindows(windows_, std::nullopt, false);
  if (!windows) return applications;
  // Every window of a process, shown or not, tells of its application, as in the listings.
  const auto hints = applicationWindowHintsByProcess(*windows, nullptr);
  std::set<std::int32_t> seen;
  for (const auto& record : *windows) {
    if (!record.isOnScreen || !seen.insert(record.processID).second) continue;
    auto identity = platform::desktopApplicationIdentity(record.processID, hints.at(record.processID), entries_);
    if (!identity) continue;
    std::optional<std::string> bundlePath;
    if (identity->entryPath) bundlePath = identity->entryPath->string();
    applications.push_back({record.processID, std::move(identity->bundleIdentifier), std::move(identity->localizedName),
                            std::move(bundlePath)});
  }
  return applications;
}

std::expected<ComputerProgramRunningApplication, std::string> DesktopEntryApplications::launch(
    const ComputerProgramInstalledApplication& application) {
  const auto info = launchableEntry(application.path, namesAnotherSessionBus(launchEnvironment_));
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
