#include "platform/desktop/permissions/frontmost_application.hpp"

#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/desktop/permissions/settings_application.hpp"
#include "platform/desktop/window_inventory_queries.hpp"
#include "platform/desktop/workspace_events.hpp"

namespace platform {
namespace {

struct WindowNames {
  std::optional<std::string> applicationID;
  std::optional<std::string> windowClass;
};

std::optional<std::string> nonEmptyText(const RecordValue& record, std::string_view key) {
  const RecordValue* value = record.find(key);
  const std::string* text = value != nullptr ? value->textValue() : nullptr;
  if (text == nullptr || text->empty()) return std::nullopt;
  return *text;
}

// What the frontmost of the process's windows names.
WindowNames namesOfProcessWindows(WindowInventoryQueries& windows, std::int32_t processID) {
  const auto list = windows.copyWindowListDescriptions(true);
  const RecordValue::Array* records = list ? list->arrayValue() : nullptr;
  if (records == nullptr) return {};
  for (const auto& record : *records) {
    const auto owner = exactIntegerWithin(record.find(window_record_key::ownerPID), 1,
                                          std::numeric_limits<std::int32_t>::max());
    if (owner != processID) continue;
    WindowNames names{nonEmptyText(record, window_record_key::applicationID),
                      nonEmptyText(record, window_record_key::windowClass)};
    if (names.applicationID || names.windowClass) return names;
  }
  return {};
}

std::string executableNameOf(std::int32_t processID) {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/" + std::to_string(processID) + "/exe", error);
  if (!error && !executable.filename().empty()) return executable.filename().string();
  std::ifstream command("/proc/" + std::to_string(processID) + "/comm");
  std::string name;
  std::getline(command, name);
  return name;
}

}  // namespace

DesktopFrontmostApplication::DesktopFrontmostApplication(WorkspaceEvents& workspace, WindowInventoryQueries& windows,
                                                         const SettingsApplication& settings)
    : workspace_(workspace), windows_(windows), settings_(settings) {}

std::optional<FrontmostApplication> DesktopFrontmostApplication::frontmostApplication() {
  const auto processID = workspace_.frontmostApplicationProcessID();
  if (!processID) return std::nullopt;
  if (*processID < 1) return FrontmostApplication{*processID, {}};
  const auto names = namesOfProcessWindows(windows_, *processID);
  if (settings_.ownsWindowNaming(names.applicationID, names.windowClass)) {
    return FrontmostApplication{*processID, settings_.bundleIdentifier()};
  }
  if (names.applicationID) return FrontmostApplication{*processID, *names.applicationID};
  if (names.windowClass) return FrontmostApplication{*processID, *names.windowClass};
  return FrontmostApplication{*processID, executableNameOf(*processID)};
}

}  // namespace platform
