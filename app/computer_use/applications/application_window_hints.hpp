#pragma once
// The application hints of every process in the window list, as the computer-use listings read them:
// from the validated window records, with whether the window manager keeps one of each process's windows
// on a managed space.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>

#include "app/computer_use/window_resolution/window_record.hpp"
#include "platform/desktop/applications/application_window_hints.hpp"
#include "platform/desktop/window_inventory_queries.hpp"

namespace wayfern {

// The hints of every process among the records (read with titles); `managed`, when given, the window
// numbers on the managed spaces.
std::map<std::int32_t, platform::ApplicationWindowHints> applicationWindowHintsByProcess(
    std::span<const MacOSComputerWindowRecord> records, const std::set<std::uint32_t>* managed);

// The hints of every process from one reading of the window list and of the managed spaces' windows;
// nothing when the window list cannot be had. Managed windows stay unknown when the spaces cannot be
// read. Blocking.
std::optional<std::map<std::int32_t, platform::ApplicationWindowHints>> readApplicationWindowHints(
    platform::WindowInventoryQueries& windows);

// The window numbers on the managed spaces; nothing when they cannot be read. Blocking.
std::optional<std::set<std::uint32_t>> readManagedSpaceWindowNumbers(platform::ManagedSpaceWindowLists& lists);

}  // namespace wayfern
