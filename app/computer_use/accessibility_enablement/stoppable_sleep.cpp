#include "app/computer_use/accessibility_enablement/stoppable_sleep.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>

#include "foundation/concurrency/stop_request.hpp"

namespace wayfern {

boost::asio::awaitable<bool> sleepUnlessStopped(foundation::Clock& clock, foundation::Clock::Duration duration,
                                                std::stop_token stop) {
  using namespace boost::asio::experimental::awaitable_operators;
  if (stop.stop_requested()) co_return false;
  // Made apart from its await: g++ 12 destroys the temporaries of a co_await expression twice.
  auto sleepOrStop = clock.sleepFor(duration) || foundation::untilStopRequested(std::move(stop));
  const auto first = co_await std::move(sleepOrStop);
  co_return first.index() == 0;
}

}  // namespace wayfern
