#include "app/agent_tools/watch/macos_watch_wait_executor.hpp"

#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {

MacOSWatchWaitExecutor::MacOSWatchWaitExecutor(Sleep sleep) : sleep_(std::move(sleep)) {}

MacOSWatchWaitExecutor::Sleep MacOSWatchWaitExecutor::continuousSleep(foundation::Clock& clock) {
  return [&clock](std::chrono::seconds duration) -> boost::asio::awaitable<void> {
    co_await clock.sleepUntilContinuous(clock.continuousNow() + duration);
  };
}

boost::asio::awaitable<std::expected<std::string, WatchWaitFailure>> MacOSWatchWaitExecutor::wait(
    std::string instruction, std::int64_t seconds) {
  auto failure = std::optional<WatchWaitFailure>();
  try {
    co_await sleep_(std::chrono::seconds(seconds));
  } catch (const boost::system::system_error& error) {
    failure = error.code() == boost::asio::error::operation_aborted ? WatchWaitFailure::cancelled
                                                                     : WatchWaitFailure::sleepFailed;
  } catch (const std::exception&) {
    failure = WatchWaitFailure::sleepFailed;
  }
  if (failure) co_return std::unexpected(*failure);
  if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) {
    co_return std::unexpected(WatchWaitFailure::cancelled);
  }
  co_return instruction;
}

}  // namespace wayfern
