#pragma once
// MacOSComputerListRelatedWindowsExecutor: the surfaces that belong to one window (sheets, dialogs,
// menus, pop-overs, panels) and the candidate surfaces in front of it, each with a kind and a label.
// The answer is given only when the window list read before and after the (slow) accessibility reads
// agrees; otherwise `surfaceChanged`, and the model may ask again.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <map>
#include <vector>

#include "app/computer_use/observation/related_windows/related_window_snapshot.hpp"
#include "app/computer_use/native_service/computer_listing_executing.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "platform/accessibility/accessibility_client.hpp"

namespace wayfern {

class MacOSComputerListRelatedWindowsExecutor final : public foundation::Actor, public ComputerListRelatedWindowsExecuting {
 public:
  MacOSComputerListRelatedWindowsExecutor(const boost::asio::any_io_executor& executor, foundation::BlockingExecutor& blocking,
                                          platform::WindowInventoryQueries& windows,
                                          platform::AccessibilityClient& accessibility)
      : Actor(executor), blocking_(blocking), windows_(windows), accessibility_(accessibility) {}

  boost::asio::awaitable<std::expected<ComputerListRelatedWindowsResult, ComputerListRelatedWindowsFailure>> execute(
      std::uint32_t windowID) override;
  // Each record's kind and label, by window number (a number twice keeps the later record); `cancelled`
  // when the task is cancelled before the accessibility reads.
  boost::asio::awaitable<std::expected<std::map<std::uint32_t, ComputerRelatedWindow>, ComputerListRelatedWindowsFailure>>
  classify(std::vector<MacOSComputerRelatedWindowListRecord> records, std::uint32_t windowID);

 private:
  foundation::BlockingExecutor& blocking_;
  platform::WindowInventoryQueries& windows_;
  platform::AccessibilityClient& accessibility_;
};

}  // namespace wayfern
