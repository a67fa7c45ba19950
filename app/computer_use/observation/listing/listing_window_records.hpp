#pragma once
// The window records a window listing starts from: every window of the window list, on screen or not,
// with its title, each entry checked before it is believed.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/computer_use/observation/listing/running_application_lookup.hpp"
#include "app/computer_use/request_model/computer_listing_records.hpp"
#include "platform/desktop/desktop_geometry.hpp"
#include "platform/desktop/window_inventory_queries.hpp"

namespace wayfern {

struct ComputerListingWindowRecord {
  std::uint32_t windowID = 0;
  std::int32_t processID = 0;
  std::optional<std::string> title;
  platform::DesktopRect bounds;  // positive width and height
  bool isOnScreen = false;
  std::optional<std::int64_t> layer;
  // What the window says of its application.
  std::optional<std::string> applicationID;
  std::optional<std::string> windowClass;
  friend bool operator==(const ComputerListingWindowRecord&, const ComputerListingWindowRecord&) = default;
};

// Frontmost first, of one process or of all. No list: `windowEnumerationUnavailable`; a malformed entry:
// `windowRecordInvalid` (its index); a window number seen before: `duplicateWindowID`. Entries without a
// positive width and height are skipped. Blocking.
std::expected<std::vector<ComputerListingWindowRecord>, ComputerListWindowsFailure> listListingWindowRecords(
    platform::WindowInventoryQueries& windows, std::optional<std::int32_t> processID);

// What each process's windows say of its application, from one reading of the window list and of the
// window manager's list; nothing when the window list cannot be had.
std::optional<std::map<std::int32_t, ComputerApplicationWindowHints>> applicationWindowHintsByProcess(
    platform::WindowInventoryQueries& windows);

// Takes the window's application id and class into the hints, unless earlier windows gave them.
void addApplicationWindowHints(ComputerApplicationWindowHints& hints, const platform::RecordValue& record);

}  // namespace wayfern
