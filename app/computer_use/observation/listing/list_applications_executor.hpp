#pragma once
// MacOSComputerListApplicationsExecutor: the running applications that show at least one ordinary
// window, frontmost first.
#include <boost/asio/awaitable.hpp>

#include <expected>

#include "app/computer_use/window_process_scan/application_window_process_scanner.hpp"
#include "app/computer_use/observation/listing/running_application_lookup.hpp"
#include "platform/desktop/window_inventory_queries.hpp"
#include "app/computer_use/native_service/computer_listing_executing.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/blocking_executor.hpp"

namespace wayfern {

class MacOSComputerListApplicationsExecutor final : public foundation::Actor, public ComputerListApplicationsExecuting {
 public:
  // `windows` tells the applications' window hints once per listing, so no owner reads the list again.
  MacOSComputerListApplicationsExecutor(const boost::asio::any_io_executor& executor, foundation::BlockingExecutor& blocking,
                                        MacOSComputerApplicationWindowProcessScanner scanner,
                                        ComputerRunningApplicationLookup& applications, platform::WindowInventoryQueries& windows)
      : Actor(executor), blocking_(blocking), scanner_(scanner), applications_(applications), windows_(windows) {}

  boost::asio::awaitable<std::expected<ComputerListApplicationsResult, ComputerListApplicationsFailure>> execute() override;

 private:
  foundation::BlockingExecutor& blocking_;
  MacOSComputerApplicationWindowProcessScanner scanner_;
  ComputerRunningApplicationLookup& applications_;
  platform::WindowInventoryQueries& windows_;
};

}  // namespace wayfern
