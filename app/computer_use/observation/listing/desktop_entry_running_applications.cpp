#include "app/computer_use/observation/listing/desktop_entry_running_applications.hpp"

#include <gio/gdesktopappinfo.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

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

const std::string* textOf(const platform::RecordValue& record, std::string_view key) {
  const auto* value = record.find(key);
  return value != nullptr ? value->textValue() : nullptr;
}

}  // namespace

std::optional<ComputerRunningApplicationFacts> DesktopEntryRunningApplications::runningApplication(std::int32_t processID) {
  if (processID <= 0) return std::nullopt;
  std::error_code error;
  if (!std::filesystem::exists("/proc/" + std::to_string(processID), error)) return std::nullopt;

  ComputerRunningApplicationFacts facts;
  facts.activationPolicy = ComputerApplicationActivationPolicy::prohibited;
  const auto managed = windows_.copyManagedWindowNumbers();
  const std::set<std::uint32_t> managedWindows =
      managed.payload ? std::set<std::uint32_t>(managed.payload->begin(), managed.payload->end()) : std::set<std::uint32_t>{};
  std::optional<std::string> applicationID;
  std::optional<std::string> windowClass;
  for (const auto& record : windows_.copyAllWindowList().value_or(platform::WindowRecordList{})) {
    const auto* owner = record.find(platform::window_record_key::ownerPID);
    if (owner == nullptr || owner->isBoolean() || owner->integerValue() != processID) continue;
    const auto* number = record.find(platform::window_record_key::windowNumber);
    const auto windowID = number != nullptr ? number->integerValue() : std::nullopt;
    if (windowID && managedWindows.contains(static_cast<std::uint32_t>(*windowID))) {
      facts.activationPolicy = ComputerApplicationActivationPolicy::regular;
    }
    if (const auto* text = textOf(record, platform::window_record_key::applicationID); text && !text->empty() && !applicationID) {
      applicationID = *text;
    }
    if (const auto* text = textOf(record, platform::window_record_key::windowClass); text && !text->empty() && !windowClass) {
      windowClass = *text;
    }
  }
  if (applicationID) {
    facts.bundleIdentifier = applicationID;
  } else if (windowClass) {
    facts.bundleIdentifier = entryOfWindowClass(*windowClass);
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
