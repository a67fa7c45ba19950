#include "app/computer_use/focus_control/blocking_focus_leases.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_future.hpp>

#include <boost/system/system_error.hpp>

#include <future>
#include <memory>

#include "app/computer_use/request_model/current_program_id.hpp"
#include "foundation/concurrency/spawned_body_end.hpp"

namespace wayfern {
namespace {

template <typename T>
std::expected<T, ComputerScrollWindowRoutingFailure> waited(const boost::asio::any_io_executor& executor,
                                                            boost::asio::awaitable<std::expected<T, ComputerScrollWindowRoutingFailure>> call,
                                                            std::optional<foundation::Uuid> programID) {
  auto bound = programID ? currentProgramID.withValue(*programID, std::move(call)) : std::move(call);
  // The signal lives until the call has ended: past the deadline the call is cancelled (on its
  // executor, where signals are emitted) and waited for once more, so a lease it made is given back.
  auto cancel = std::make_shared<boost::asio::cancellation_signal>();
  auto keeping = [](std::shared_ptr<boost::asio::cancellation_signal>,
                    boost::asio::awaitable<std::expected<T, ComputerScrollWindowRoutingFailure>> inner)
      -> boost::asio::awaitable<std::expected<T, ComputerScrollWindowRoutingFailure>> { co_return co_await std::move(inner); };
  auto future = boost::asio::co_spawn(executor, foundation::endingWithoutCancellationCheck(keeping(cancel, std::move(bound))),
                                      boost::asio::bind_cancellation_slot(cancel->slot(), boost::asio::use_future));
  if (future.wait_for(MacOSComputerBlockingFocusLeases::kCallDeadline) == std::future_status::ready) return future.get();
  boost::asio::post(executor, [cancel] { cancel->emit(boost::asio::cancellation_type::terminal); });
  const bool ended = future.wait_for(MacOSComputerBlockingFocusLeases::kCallDeadline) == std::future_status::ready;
  if (ended) {
    try {
      (void)future.get();
    } catch (const boost::system::system_error&) {
      // The cancellation as the call reports it.
    }
  }
  return std::unexpected(ComputerScrollWindowRoutingFailure::inputCancelledAfter(false));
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
