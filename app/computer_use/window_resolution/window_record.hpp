#pragma once
// MacOSComputerWindowRecord: one entry of the window server's whole window list, validated field by
// field. Any malformed entry fails the whole list with its index; nothing partial is returned.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "app/computer_use/request_model/computer_bounds.hpp"
#include "app/computer_use/request_model/computer_listing_records.hpp"
#include "platform/desktop/window_inventory_queries.hpp"

namespace wayfern {

struct MacOSComputerWindowRecord {
  std::uint32_t windowID = 0;
  std::int32_t processID = 0;
  // None when the entry has none, when it is empty, or when titles were left out.
  std::optional<std::string> title;
  // Origin as the server gives it; width and height of the standardised rectangle, always positive.
  ComputerQuartzGlobalBounds bounds;
  bool isOnScreen = false;
  std::optional<std::int64_t> layer;
  // What the window names of its application, read with titles (on X11 `_GTK_APPLICATION_ID` and the
  // class of WM_CLASS): an application's identity rests on them.
  std::optional<std::string> applicationID{};
  std::optional<std::string> windowClass{};
  friend bool operator==(const MacOSComputerWindowRecord&, const MacOSComputerWindowRecord&) = default;

  // The records front to back, of every process or of `processID` only. Entries too small to see are
  // skipped; entries of other processes are skipped once their layer and owner are checked. Call it on
  // the main context.
  static std::expected<std::vector<MacOSComputerWindowRecord>, ComputerListWindowsFailure> listWindows(
      platform::WindowInventoryQueries& windows, std::optional<std::int32_t> processID, bool omitTitles);
  // The same checks over an answer already read (nullopt: none came).
  static std::expected<std::vector<MacOSComputerWindowRecord>, ComputerListWindowsFailure> decodeWindowList(
      const std::optional<platform::RecordValue>& answer, std::optional<std::int32_t> processID, bool omitTitles);
};

}  // namespace wayfern
