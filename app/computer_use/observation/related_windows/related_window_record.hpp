#pragma once
// The window server's list of every window, read strictly: one malformed entry fails the whole read
// with its index, so a related-window answer never rests on a record that was guessed at.
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "app/computer_use/request_model/computer_listing_records.hpp"
#include "platform/desktop/desktop_geometry.hpp"
#include "platform/desktop/window_inventory_queries.hpp"

namespace wayfern {

// A number of a window record read as an integer: present, no Boolean, and of a whole value (2.5 is
// refused).
std::optional<std::int64_t> exactRecordInteger(const platform::RecordValue* value);
// A window record's bounds when they are four finite numbers.
std::optional<platform::DesktopRect> finiteRecordBounds(const platform::RecordValue* value);

template <class T>
using RelatedWindowsResult = std::expected<T, ComputerListRelatedWindowsFailure>;

struct MacOSComputerRelatedWindowListRecord {
  std::uint32_t windowID = 0;    // never 0
  std::int32_t processID = 0;    // positive
  std::int64_t layer = 0;
  platform::DesktopRect bounds;  // window-server coordinates, finite, width and height positive
  bool isOnScreen = false;

  // Frontmost first. An entry without a positive width and height is skipped; any other malformed
  // entry, or a window number seen before, is `windowRecordInvalid` with its index; no list at all is
  // `relationshipUnavailable`.
  static RelatedWindowsResult<std::vector<MacOSComputerRelatedWindowListRecord>> readWindowList(
      platform::WindowInventoryQueries& windows);

  friend bool operator==(const MacOSComputerRelatedWindowListRecord&, const MacOSComputerRelatedWindowListRecord&) = default;
};

}  // namespace wayfern
