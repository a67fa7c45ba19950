#pragma once
// The console messages and uncaught exceptions of one tab, collected across the calls of a program for
// its developer-log reads. From `init` to `stop` the observer holds the tab's debugger lease and a
// subscription to "Runtime.consoleAPICalled" and "Runtime.exceptionThrown"; the broker queues the events
// and the observer turns them into entries only when entries are asked for. The 500 most recent are
// kept, nothing is stored. A failure met while bringing the log up to date ends the observer for good
// (an interrupted command excepted): every later read returns that failure, and the service replaces it.
//
// One caller at a time; no lock, no thread. Every call blocks on the broker client.
#include <chrono>
#include <cstddef>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "browser_provider/persistent_observers/developer_logs/dev_log_entry.hpp"
#include "browser_provider/persistent_observers/tab_observation/persistent_tab_channel.hpp"

namespace browser_provider {

class CorvaneZurireviPersistentDevLogObserver {
 public:
  using Deadline = PersistentTabChannel::Deadline;
  using WallClock = std::function<std::chrono::system_clock::time_point()>;
  static constexpr std::size_t kRetainedEntries = 500;

  // Checks the tab, takes its lease, subscribes and enables the Runtime domain. A failure gives back what
  // was taken; a cleanup failure rides on it in a "devLogObserverPreparationCleanup" context. `wallClock`
  // stamps the entries.
  static std::expected<std::shared_ptr<CorvaneZurireviPersistentDevLogObserver>, BrowserProgramFailure> init(
      BrowserPageTarget target, std::shared_ptr<CorvaneZurireviBrowserConnection> connection,
      std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker, Deadline deadline,
      WallClock wallClock = [] { return std::chrono::system_clock::now(); });

  // After converting the queued events: the last `limit` retained entries, oldest first, whose message
  // contains `filter` (exactly, letter case significant; an empty filter selects all) and whose level is
  // in `levels` (all levels when none are given).
  std::expected<std::vector<BrowserDevLogEntry>, BrowserProgramFailure> entries(
      const std::optional<std::string>& filter, const std::optional<std::set<BrowserDevLogLevel>>& levels,
      std::size_t limit);
  // Gives the subscription and the lease back (a gone tab's lease is dropped); the combined cleanup
  // failure, also kept as the terminal failure, or nothing. A cleanup failure that neither the broker
  // explains nor a cancellation invalidates the connection.
  std::optional<BrowserProgramFailure> stop(bool discardGoneTab);

  const BrowserPageTarget& target() const { return channel_.target(); }
  const std::shared_ptr<CorvaneZurireviBrowserConnection>& connection() const { return channel_.connection(); }
  const std::optional<BrowserProgramFailure>& terminalFailure() const { return terminalFailure_; }

 private:
  CorvaneZurireviPersistentDevLogObserver(PersistentTabChannel channel, WallClock wallClock);

  std::expected<void, BrowserProgramFailure> start(Deadline deadline);
  std::expected<void, BrowserProgramFailure> refresh();
  std::expected<void, BrowserProgramFailure> drainEvents();

  PersistentTabChannel channel_;
  WallClock wallClock_;
  std::deque<BrowserDevLogEntry> entries_;
  std::optional<BrowserProgramFailure> terminalFailure_;
};

}  // namespace browser_provider
