#include "platform/desktop/applications/application_window_hints.hpp"

#include <limits>

namespace platform {

void ApplicationWindowHints::addWindow(const std::optional<std::string>& windowApplicationID,
                                       const std::optional<std::string>& windowClassName) {
  if (!applicationID) applicationID = windowApplicationID;
  if (!windowClass) windowClass = windowClassName;
}

std::optional<std::string> windowApplicationHint(const RecordValue& entry, std::string_view key) {
  const auto* value = entry.find(key);
  const auto* text = value != nullptr ? value->textValue() : nullptr;
  if (text == nullptr || text->empty()) return std::nullopt;
  return *text;
}

ApplicationWindowHints readProcessWindowHints(WindowInventoryQueries& windows, std::int32_t processID) {
  ApplicationWindowHints hints;
  const auto list = windows.copyWindowListDescriptions(true);
  const auto* entries = list ? list->arrayValue() : nullptr;
  if (entries == nullptr) return hints;
  for (const auto& entry : *entries) {
    const auto owner =
        exactIntegerWithin(entry.find(window_record_key::ownerPID), 1, std::numeric_limits<std::int32_t>::max());
    if (owner != processID) continue;
    hints.addWindow(windowApplicationHint(entry, window_record_key::applicationID),
                    windowApplicationHint(entry, window_record_key::windowClass));
  }
  return hints;
}

}  // namespace platform
