#include "app/computer_use/observation/shared/observation_sleep.hpp"

#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {

boost::asio::awaitable<bool> observationSleepUntil(foundation::Clock& clock, foundation::Clock::TimePoint deadline) {
  const auto state = co_await boost::asio::this_coro::cancellation_state;
  if (foundation::isCancelled(state)) co_return false;
  try {
    co_await clock.sleepUntil(deadline);
  } catch (const boost::system::system_error& failure) {
    if (failure.code() != boost::asio::error::operation_aborted) throw;
    co_return false;
  }
  co_return !foundation::isCancelled(state);
}

}  // namespace wayfern
