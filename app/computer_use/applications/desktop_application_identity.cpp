#include "app/computer_use/applications/desktop_application_identity.hpp"

#include <gio/gdesktopappinfo.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>

namespace wayfern {
namespace {

struct ObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};

constexpr std::string_view kDesktopEntrySuffix = ".desktop";

std::string entryIdentifier(GAppInfo* info) {
  std::string identifier = g_app_info_get_id(info) != nullptr ? g_app_info_get_id(info) : "";
  if (identifier.ends_with(kDesktopEntrySuffix)) identifier.resize(identifier.size() - kDesktopEntrySuffix.size());
  return identifier;
}

std::optional<std::string> entryName(const std::string& identifier) {
  std::unique_ptr<GDesktopAppInfo, ObjectRelease> info(
      g_desktop_app_info_new((identifier + std::string(kDesktopEntrySuffix)).c_str()));
  if (!info) return std::nullopt;
  const char* name = g_app_info_get_name(G_APP_INFO(info.get()));
  if (name == nullptr || *name == '\0') return std::nullopt;
  return std::string(name);
}

// The id of the installed entry whose StartupWMClass is `windowClass`.
std::optional<std::string> entryOfWindowClass(const std::string& windowClass) {
  GList* all = g_app_info_get_all();
  std::optional<std::string> found;
  for (GList* item = all; item != nullptr; item = item->next) {
    auto* info = static_cast<GAppInfo*>(item->data);
    if (!found && G_IS_DESKTOP_APP_INFO(info)) {
      const char* startupClass = g_desktop_app_info_get_startup_wm_class(G_DESKTOP_APP_INFO(info));
      if (startupClass != nullptr && windowClass == startupClass) found = entryIdentifier(info);
    }
  }
  g_list_free_full(all, g_object_unref);
  if (found && found->empty()) return std::nullopt;
  return found;
}

}  // namespace

std::optional<std::string> executableName(std::int32_t processID) {
  if (processID <= 0) return std::nullopt;
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/" + std::to_string(processID) + "/exe", error);
  if (!error && !executable.filename().empty()) return executable.filename().string();
  std::ifstream command("/proc/" + std::to_string(processID) + "/comm");
  std::string name;
  if (std::getline(command, name) && !name.empty()) return name;
  return std::nullopt;
}

std::optional<DesktopApplicationIdentity> desktopApplicationIdentity(std::int32_t processID,
                                                                     const ComputerApplicationWindowHints& hints) {
  if (processID <= 0) return std::nullopt;
  std::error_code error;
  if (!std::filesystem::exists("/proc/" + std::to_string(processID), error)) return std::nullopt;
  std::optional<std::string> identifier = hints.applicationID;
  if (!identifier && hints.windowClass) identifier = entryOfWindowClass(*hints.windowClass);
  std::optional<std::string> name;
  if (identifier) {
    name = entryName(*identifier);
  } else {
    identifier = executableName(processID);
  }
  if (!name) name = identifier;
  return DesktopApplicationIdentity{std::move(identifier), std::move(name)};
}

std::optional<DesktopApplicationIdentity> desktopApplicationIdentity(std::int32_t processID,
                                                                     platform::WindowInventoryQueries& windows) {
  const auto records = MacOSComputerWindowRecord::listWindows(windows, processID, false);
  ComputerApplicationWindowHints hints;
  for (const auto& record : records.value_or(std::vector<MacOSComputerWindowRecord>{})) addApplicationWindowHints(hints, record);
  return desktopApplicationIdentity(processID, hints);
}

}  // namespace wayfern
