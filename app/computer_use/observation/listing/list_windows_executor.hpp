#pragma once
// MacOSComputerListWindowsExecutor: the windows of all applications or of one, as the window filter
// keeps them.
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <optional>
#include <string>

#include "app/computer_use/observation/listing/application_window_filter.hpp"
#include "app/computer_use/native_service/computer_listing_executing.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/blocking_executor.hpp"

namespace wayfern {

class MacOSComputerListWindowsExecutor final : public foundation::Actor, public ComputerListWindowsExecuting {
 public:
  MacOSComputerListWindowsExecutor(const boost::asio::any_io_executor& executor, foundation::BlockingExecutor& blocking,
                                   ComputerApplicationWindowFilterContext context)
      : Actor(executor), blocking_(blocking), context_(context) {}

  // The bundle identifier comes trimmed; a process id, when given, must run that application.
  boost::asio::awaitable<std::expected<ComputerListWindowsResult, ComputerListWindowsFailure>> execute(
      std::optional<std::string> bundleIdentifier, std::optional<std::int32_t> processID, bool includeAuxiliary) override;

 private:
  foundation::BlockingExecutor& blocking_;
  ComputerApplicationWindowFilterContext context_;
};

}  // namespace wayfern
