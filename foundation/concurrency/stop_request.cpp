#include "foundation/concurrency/stop_request.hpp"

#include <memory>

#include "foundation/concurrency/one_shot.hpp"

namespace foundation {

boost::asio::awaitable<void> untilStopRequested(std::stop_token token) {
  // Shared: a callback that runs on another thread at the end of the wait still finds it.
  auto requested = std::make_shared<OneShot<bool>>();
  const std::stop_callback onStop(token, [requested] { requested->resume(true); });
  co_await requested->wait();
}

}  // namespace foundation
