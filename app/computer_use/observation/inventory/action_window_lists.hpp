#pragma once
// ComputerActionWindowLists: what the action window inventory reads of the window server and the
// workspace: the validated window records of all processes (front to back, titles only on request), the
// window numbers on the managed spaces, and the running application of a process. Calls block.
//
// DesktopActionWindowLists answers from the desktop's window inventory: the window records of the whole
// list (a minimised window is there, not on screen, so it can be seen to hide and show again), the
// managed-space reader's window numbers, and the applications through the lookup it is given.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/computer_use/request_model/computer_listing_records.hpp"
#include "app/computer_use/window_resolution/window_record.hpp"
#include "platform/desktop/window_inventory_queries.hpp"

namespace wayfern {

struct ComputerActionApplicationFacts {
  std::optional<std::string> localizedName;
  std::optional<std::string> bundleIdentifier;
  friend bool operator==(const ComputerActionApplicationFacts&, const ComputerActionApplicationFacts&) = default;
};

class ComputerActionWindowLists {
 public:
  virtual ~ComputerActionWindowLists() = default;
  virtual std::expected<std::vector<MacOSComputerWindowRecord>, ComputerListWindowsFailure> listWindows(bool omitTitles) = 0;
  // `windowClassificationUnavailable` when the managed spaces' windows cannot be read.
  virtual std::expected<std::unordered_set<std::uint32_t>, ComputerListWindowsFailure> managedWindowNumbers() = 0;
  // Nothing for a process that is not a running application.
  virtual std::optional<ComputerActionApplicationFacts> runningApplication(std::int32_t processID) = 0;
};

using ComputerActionApplicationLookup = std::function<std::optional<ComputerActionApplicationFacts>(std::int32_t processID)>;

class DesktopActionWindowLists final : public ComputerActionWindowLists {
 public:
  DesktopActionWindowLists(platform::WindowInventoryQueries& windows, ComputerActionApplicationLookup applications)
      : windows_(windows), applications_(std::move(applications)) {}

  std::expected<std::vector<MacOSComputerWindowRecord>, ComputerListWindowsFailure> listWindows(bool omitTitles) override;
  std::expected<std::unordered_set<std::uint32_t>, ComputerListWindowsFailure> managedWindowNumbers() override;
  std::optional<ComputerActionApplicationFacts> runningApplication(std::int32_t processID) override;

 private:
  platform::WindowInventoryQueries& windows_;
  ComputerActionApplicationLookup applications_;
};

}  // namespace wayfern
