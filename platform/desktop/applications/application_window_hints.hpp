#pragma once
// What a process's windows say of its application: the application id and window class the first of its
// windows name, and whether the window manager keeps one of its windows on a managed space.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/desktop/record_value.hpp"
#include "platform/desktop/window_inventory_queries.hpp"

namespace platform {

struct ApplicationWindowHints {
  std::optional<std::string> applicationID;  // the first any of its windows names
  std::optional<std::string> windowClass;
  // Unknown when the managed spaces' windows were not read.
  std::optional<bool> ownsManagedWindow;

  // Takes a window's application id and class into the hints, unless earlier windows gave them.
  void addWindow(const std::optional<std::string>& windowApplicationID, const std::optional<std::string>& windowClass);
  friend bool operator==(const ApplicationWindowHints&, const ApplicationWindowHints&) = default;
};

// What an entry of the window list names of its application under `key` (`window_record_key::applicationID`
// or `windowClass`); anything but a non-empty text names nothing.
std::optional<std::string> windowApplicationHint(const RecordValue& entry, std::string_view key);

// The hints of the windows of `processID`, front to back, from one reading of the window list with
// titles; none when no list can be had. Managed windows stay unknown. Blocking.
ApplicationWindowHints readProcessWindowHints(WindowInventoryQueries& windows, std::int32_t processID);

}  // namespace platform
