#pragma once
// MacOSWatchWaitExecutor: the pause of the watch tool over a sleep function. The application passes a
// sleep on the continuous clock (it keeps counting while the machine sleeps), tests a virtual one.
#include <chrono>
#include <functional>

#include "app/agent_tools/watch/watch_wait_executing.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

class MacOSWatchWaitExecutor final : public WatchWaitExecuting {
 public:
  // Returns once the duration has elapsed; fails with Asio's operation_aborted when its task is
  // cancelled, and with anything else when it cannot sleep.
  using Sleep = std::function<boost::asio::awaitable<void>(std::chrono::seconds)>;

  explicit MacOSWatchWaitExecutor(Sleep sleep);
  // Sleeps on the clock's continuous time until now plus the duration.
  static Sleep continuousSleep(foundation::Clock& clock);

  boost::asio::awaitable<std::expected<std::string, WatchWaitFailure>> wait(std::string instruction,
                                                                            std::int64_t seconds) override;

 private:
  Sleep sleep_;
};

}  // namespace wayfern
