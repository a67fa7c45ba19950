#include "app/computer_use/observation/listing/desktop_entry_running_applications.hpp"

#include <gio/gdesktopappinfo.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/computer_use/observation/listing/listing_window_records.hpp"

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
  std::unique_ptr<GDesktopAppInfo, ObjectRelease> info(g_desktop_app_info_new((identifier + std::string(kDesktopEntrySuffix)).c_str()));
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

std::optional<std::string> executableFileName(std::int32_t processID) {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/" + std::to_string(processID) + "/exe", error);
  if (!error && !executable.filename().empty()) return executable.filename().string();
  std::ifstream command("/proc/" + std::to_string(processID) + "/comm");
  std::string name;
  if (std::getline(command, name) && !name.empty()) return name;
  return std::nullopt;
}

}  // namespace

std::optional<ComputerRunningApplicationFacts> DesktopEntryRunningApplications::runningApplication(std::int32_t processID) {
  const auto hints = applicationWindowHintsByProcess(windows_).value_or(std::map<std::int32_t, ComputerApplicationWindowHints>{});
  const auto found = hints.find(processID);
  return runningApplication(processID, found != hints.end() ? found->second : ComputerApplicationWindowHints{});
}

std::optional<ComputerRunningApplicationFacts> DesktopEntryRunningApplications::runningApplication(
    std::int32_t processID, const ComputerApplicationWindowHints& hints) {
  if (processID <= 0) return std::nullopt;
  std::error_code error;
  if (!std::filesystem::exists("/proc/" + std::to_string(processID), error)) return std::nullopt;

  ComputerRunningApplicationFacts facts;
  auto ownsManagedWindow = hints.ownsManagedWindow;
  if (!ownsManagedWindow) {
    const auto managed = windows_.copyManagedWindowNumbers();
    const auto records = managed.payload ? records_.copyWindowRecords(*managed.payload) : std::nullopt;
    ownsManagedWindow = std::ranges::any_of(records.value_or(platform::WindowRecordList{}), [processID](const auto& record) {
      const auto* owner = record.find(platform::window_record_key::ownerPID);
      return owner != nullptr && !owner->isBoolean() && owner->integerValue() == processID;
    });
  }
  facts.activationPolicy = *ownsManagedWindow ? ComputerApplicationActivationPolicy::regular
                                              : ComputerApplicationActivationPolicy::prohibited;
  if (hints.applicationID) {
    facts.bundleIdentifier = hints.applicationID;
  } else if (hints.windowClass) {
    facts.bundleIdentifier = entryOfWindowClass(*hints.windowClass);
  }
  if (facts.bundleIdentifier) {
    facts.localizedName = entryName(*facts.bundleIdentifier);
  } else {
    facts.bundleIdentifier = executableFileName(processID);
  }
  if (!facts.localizedName) facts.localizedName = facts.bundleIdentifier;
  return facts;
}

}  // namespace wayfern
