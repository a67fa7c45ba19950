#pragma once
// The processes that own at least one ordinary application window (layer 0, finite bounds of positive
// width and height), each once, in the order of its frontmost such window. It reads every window, on
// screen or not, so an application whose windows are all hidden behind others or minimised still
// counts. The first record that cannot be read ends the scan: nothing partial is answered.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <vector>

#include "app/computer_use/request_model/computer_listing_records.hpp"
#include "platform/desktop/window_inventory_queries.hpp"

namespace wayfern {

class MacOSComputerApplicationWindowProcessScanner {
 public:
  using Failure = ComputerListApplicationsFailure;

  explicit MacOSComputerApplicationWindowProcessScanner(platform::WindowInventoryQueries& windows) : windows_(windows) {}

  // No list: `windowEnumerationUnavailable`; an unreadable record: `windowRecordInvalid` with its index.
  // Blocks on the window server: run it on the blocking executor.
  std::expected<std::vector<std::int32_t>, Failure> scan() const;

  // Layer 0 and bounds of positive size. A missing layer or bounds that are not four finite numbers
  // make the record invalid; another layer is simply no application window.
  static std::expected<bool, Failure> isApplicationWindow(const platform::RecordValue& record, std::size_t index);
  // The owner's process id, a whole number in 1...2,147,483,647.
  static std::expected<std::int32_t, Failure> ownerProcessID(const platform::RecordValue& record, std::size_t index);

 private:
  platform::WindowInventoryQueries& windows_;
};

}  // namespace wayfern
