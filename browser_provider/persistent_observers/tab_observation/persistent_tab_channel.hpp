#pragma once
// The road of a persistent tab observer or a page waiter to its tab, and what an observer holds there from
// its start to its stop: the tab's debugger lease and one event subscription. Commands, the tab checks and
// the event queue go through the broker client on the tab's connection. Neither owns a thread: the broker
// queues the subscribed events and they are drained only inside the service's calls.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "browser_provider/page_state/page_identity/browser_page_target.hpp"
#include "browser_provider/transport/broker_client/browser_connection.hpp"

namespace browser_provider {

class PersistentTabChannel {
 public:
  using Deadline = CorvaneZurireviBrowserConnection::Deadline;
  // Each cleanup step's own time.
  static constexpr std::chrono::seconds kCleanupTime{2};
  // How long a refresh waits for events still on their way after the queue ran empty.
  static constexpr std::chrono::milliseconds kRefreshPollWait{2};
  // The most one poll of a page waiter waits for new events.
  static constexpr std::chrono::milliseconds kWaiterPollWait{5};

  // The evidence of a cleanup step that failed with something other than a failure.
  struct CleanupEvidence {
    std::string unsubscribe;
    std::string release;
  };

  // `broker` is the client `connection` sends through; the observer's own requests go on it too.
  PersistentTabChannel(BrowserPageTarget target, std::shared_ptr<CorvaneZurireviBrowserConnection> connection,
                       std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker);

  const BrowserPageTarget& target() const { return target_; }
  const std::shared_ptr<CorvaneZurireviBrowserConnection>& connection() const { return connection_; }
  const std::optional<std::string>& subscriptionID() const { return subscriptionID_; }

  // One DevTools command to the tab's root session. `onDispatched` runs once the broker reports the
  // command sent to the browser (or written whole and its answer lost).
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> sendCommand(
      std::string_view method, const foundation::Json& parameters, Deadline deadline,
      const std::function<void()>& onDispatched = nullptr) const;
  // One extension API call on the tab's connection, its time left counted from `now`.
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> extensionCall(
      std::string_view apiNamespace, std::string_view method, foundation::JsonArray arguments, Deadline deadline,
      std::string_view deadlineName, const std::function<void()>& onDispatched = nullptr,
      Deadline now = BrowserConnectionClock::now()) const;
  // Whether "tabs.get" answers an object whose integer "id" is the tab's.
  std::expected<bool, BrowserProgramFailure> tabAnswers(Deadline deadline) const;
  // Whether "tabs.query" lists the tab; elements of the list that are no tab object are skipped.
  std::expected<bool, BrowserProgramFailure> tabIsListed(Deadline deadline) const;

  std::expected<void, BrowserProgramFailure> acquireLease(Deadline deadline);
  std::expected<void, BrowserProgramFailure> subscribe(const std::set<std::string, std::less<>>& eventMethods,
                                                       bool dialogInterruptionSource, Deadline deadline);
  // The oldest queued event of the subscription, none when the queue is empty; it does not wait.
  std::expected<std::optional<CorvaneZurireviDebuggerLifecycleEvent>, BrowserProgramFailure> dequeueEvent(
      const std::string& subscriptionID) const;
  // Whether extension activity arrived before `until`; the deadline passing on the way is no activity.
  std::expected<bool, BrowserProgramFailure> awaitActivity(Deadline until) const;
  // A page waiter's wait for new events: at most `kWaiterPollWait`, never past `deadline`.
  std::expected<void, BrowserProgramFailure> awaitEvents(Deadline deadline) const;
  // `drain` until the queue is empty, then again while events keep arriving within the poll wait; an
  // exception on the way becomes `thrownFailure`.
  std::expected<void, BrowserProgramFailure> drainUntilQuiet(
      const std::function<std::expected<void, BrowserProgramFailure>()>& drain,
      const BrowserProgramFailure& thrownFailure) const;
  // Gives the subscription and the lease back, each step with its own two seconds, every step run; the
  // lease of a gone tab is dropped rather than released. Nothing held: no request, no failures.
  std::vector<BrowserProgramFailure> release(bool discardGoneTab, const CleanupEvidence& evidence);
  // Runs an observer's `start`; when it fails, or throws (`thrownFailure`), gives back whatever it took,
  // each cleanup failure riding on the start's failure in a `stage` context.
  std::expected<void, BrowserProgramFailure> startOrRelease(
      const std::function<std::expected<void, BrowserProgramFailure>()>& start,
      const BrowserProgramFailure& thrownFailure, std::string_view stage, const CleanupEvidence& evidence);

 private:
  const BrowserPageTarget target_;
  const std::shared_ptr<CorvaneZurireviBrowserConnection> connection_;
  const std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker_;
  std::optional<std::string> subscriptionID_;
  bool leaseAcquired_ = false;
};

// Whether a refresh's failure is an interrupted command, which says nothing about the tab and so does not
// end its observation.
bool isObservationInterruption(const BrowserProgramFailure& failure);

// The joined codes of cleanup failures, as a cleanup failure reports them.
std::string joinedFailureCodes(const std::vector<BrowserProgramFailure>& failures);

// `primary`, wrapped once per cleanup failure in order with the cleanup stage `stage`, so the last one is
// outermost.
BrowserProgramFailure withCleanupFailures(BrowserProgramFailure primary, std::string_view stage,
                                          const std::vector<BrowserProgramFailure>& cleanupFailures);

// Whether cleanup failures leave the tab's state in the browser unknown: there are some, and none came from
// the broker or is a cancellation, which say nothing about the browser.
bool cleanupLeavesTabUnknown(const std::vector<BrowserProgramFailure>& failures);

// The failure a stop reports for its cleanup failures (none for none): the first, the others chained
// with `stage`. Unless one of them came from the broker or is a cancellation, the tab's state in the
// browser is unknown, so the connection is invalidated.
std::optional<BrowserProgramFailure> stoppedObservationFailure(CorvaneZurireviBrowserConnection& connection,
                                                               std::string_view stage,
                                                               const std::vector<BrowserProgramFailure>& failures);

}  // namespace browser_provider
