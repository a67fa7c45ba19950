#pragma once
// What a process's windows say of its application: the application id and window class the first of its
// windows name, and whether the window manager keeps one of its windows on a managed space.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "app/computer_use/window_resolution/window_record.hpp"
#include "platform/desktop/window_inventory_queries.hpp"

namespace wayfern {

struct ComputerApplicationWindowHints {
  std::optional<std::string> applicationID;  // the first any of its windows names
  std::optional<std::string> windowClass;
  // Unknown when the managed spaces' windows were not read.
  std::optional<bool> ownsManagedWindow;
  friend bool operator==(const ComputerApplicationWindowHints&, const ComputerApplicationWindowHints&) = default;
};

// Takes the record's application id and class into the hints, unless earlier windows gave them.
void addApplicationWindowHints(ComputerApplicationWindowHints& hints, const MacOSComputerWindowRecord& record);

// The hints of every process among the records (read with titles); `managed`, when given, the window
// numbers on the managed spaces.
std::map<std::int32_t, ComputerApplicationWindowHints> applicationWindowHintsByProcess(
    std::span<const MacOSComputerWindowRecord> records, const std::set<std::uint32_t>* managed);

// The hints of every process from one reading of the window list and of the managed spaces' windows;
// nothing when the window list cannot be had. Managed windows stay unknown when the spaces cannot be
// read. Blocking.
std::optional<std::map<std::int32_t, ComputerApplicationWindowHints>> readApplicationWindowHints(
    platform::WindowInventoryQueries& windows);

// The window numbers on the managed spaces; nothing when they cannot be read. Blocking.
std::optional<std::set<std::uint32_t>> readManagedSpaceWindowNumbers(platform::ManagedSpaceWindowLists& lists);

}  // namespace wayfern
