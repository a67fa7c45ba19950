#pragma once
// One run of the pinned Node executable with an empty module, early in an agent runtime start, so that its
// file pages are read before the browser tool server needs them. The run is bounded in time and reports how
// it ended; the only control from outside is cancelling the calling coroutine. No process outlives a run.
#include <boost/asio/awaitable.hpp>
#include <filesystem>
#include <optional>
#include <string_view>

#include "foundation/concurrency/clock.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class MacOSOwnedBrowserNodeWarmup {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Outcome,
                               completed,             // exited by itself with status 0
                               launchFailed,          // could not be started
                               exitedUnsuccessfully,  // exited with another status, or was ended by a signal
                               timedOut,              // still running at the deadline, and killed
                               cancelled              // the calling coroutine was cancelled
  );

  // The outcome whose text this is exactly; nothing for any other text.
  static std::optional<Outcome> outcomeFromRawValue(std::string_view rawValue);

  // Runs `node --input-type=module --eval "void 0"` in "/" with only LANG set and every standard stream on
  // the null device, polling it every 10 ms on the continuous clock until it ends or `timeout` (counted
  // from the call) has passed. A child still running when the outcome is decided is killed and reaped, which
  // blocks the executing thread until it has gone. Never fails.
  static boost::asio::awaitable<Outcome> run(foundation::Clock& clock, std::filesystem::path node,
                                             foundation::Clock::Duration timeout);
};

}  // namespace wayfern
