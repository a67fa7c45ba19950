#pragma once
// The window filter: which of the window records a listing shows. Without auxiliary windows, those the
// window manager keeps (ordinary application windows, this application's own included) and the sheets
// of other applications; with them, every window of every usable application. A process that is gone,
// may not be activated or has no identity is left out silently, unless it was asked for by number.
// Blocking: the desktop and accessibility trees are asked.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/computer_use/observation/listing/running_application_lookup.hpp"
#include "app/computer_use/window_resolution/window_record.hpp"
#include "platform/accessibility/accessibility_client.hpp"
#include "platform/desktop/window_inventory_queries.hpp"

namespace wayfern {

struct ComputerApplicationWindowFilterContext {
  platform::WindowInventoryQueries& windows;
  platform::AccessibilityClient& accessibility;
  ComputerRunningApplicationLookup& applications;
  std::int32_t ownProcessID = 0;
};

// The kept records as listed windows, in the records' order.
std::expected<std::vector<ComputerListedWindow>, ComputerListWindowsFailure> readApplicationWindows(
    const ComputerApplicationWindowFilterContext& context, const std::optional<std::string>& expectedBundleIdentifier,
    std::optional<std::int32_t> processID, bool includeAuxiliary, std::span<const MacOSComputerWindowRecord> records);

// `applicationUnavailable` for a process that is gone or may not be activated, `applicationMetadataUnavailable`
// for one without an identity.
std::expected<std::string, ComputerListWindowsFailure> bundleIdentifierForProcessID(
    ComputerRunningApplicationLookup& applications, std::int32_t processID);

// The applications of those processes in their order; gone and prohibited ones are skipped, one without a
// name or identity is `applicationMetadataUnavailable`. `hints` are what the processes' windows say, when
// the caller has read them.
std::expected<std::vector<ComputerRunningApplication>, ComputerListApplicationsFailure> runningApplicationRecords(
    ComputerRunningApplicationLookup& applications, std::span<const std::int32_t> processIDs,
    const std::map<std::int32_t, platform::ApplicationWindowHints>* hints = nullptr);

}  // namespace wayfern
