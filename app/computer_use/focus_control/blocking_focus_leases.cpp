#include "app/computer_use/focus_control/blocking_focus_leases.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <future>

#include "app/computer_use/request_model/current_program_id.hpp"

namespace wayfern {
namespace {

template <typename T>
std::expected<T, ComputerScrollWindowRoutingFailure> waited(const boost::asio::any_io_executor& executor,
                                                            boost::asio::awaitable<std::expected<T, ComputerScrollWindowRoutingFailure>> call,
                                                            std::optional<foundation::Uuid> programID) {
  auto bound = programID ? currentProgramID.withValue(*programID, std::move(call)) : std::move(call);
  auto future = boost::asio::co_spawn(executor, std::move(bound), boost::asio::use_future);
  if (future.wait_for(MacOSComputerBlockingFocusLeases::kCallDeadline) != std::future_status::ready) {
    return std::unexpected(ComputerScrollWindowRoutingFailure::inputCancelledAfter(false));
  }
  return future.get();
}

}  // namespace

std::expected<MacOSComputerSyntheticBackgroundFocusLease, ComputerScrollWindowRoutingFailure> MacOSComputerBlockingFocusLeases::lease(
    std::int32_t processID, std::uint32_t windowID, bool includeFocusClick, platform::DesktopRect windowFrame,
    std::optional<foundation::Uuid> programID) const {
  return waited(executor_, controller_.leaseForProcess(processID, windowID, includeFocusClick, windowFrame), programID);
}

std::expected<void, ComputerScrollWindowRoutingFailure> MacOSComputerBlockingFocusLeases::validate(const Lease& lease) const {
  return waited(executor_, controller_.validateLease(lease), std::nullopt);
}

std::expected<void, ComputerScrollWindowRoutingFailure> MacOSComputerBlockingFocusLeases::release(
    const Lease& lease, std::optional<foundation::Uuid> programID) const {
  return waited(executor_, controller_.releaseLease(lease), programID);
}

}  // namespace wayfern
