#include "browser_provider/prepared_sessions/runner/session_clock_pause.hpp"

#include <boost/asio/io_context.hpp>

#include "foundation/concurrency/spawned_task.hpp"

namespace browser_provider {

void pauseOnClock(const foundation::Clock& clock, foundation::Clock::Duration duration) {
  // The clock's sleeps are awaitables: a private context runs this one to its end on the calling thread.
  // Sessions hold their clock as const, though sleeping on it changes nothing of it.
  boost::asio::io_context context;
  auto& sleeping = const_cast<foundation::Clock&>(clock);
  foundation::spawnTask(context, sleeping.sleepFor(duration), "page operation pause");
  context.run();
}

}  // namespace browser_provider
