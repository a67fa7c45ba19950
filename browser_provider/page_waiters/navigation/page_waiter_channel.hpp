#pragma once
// The road of a page waiter to its tab: DevTools commands and the tab list through the broker client,
// on the browser connection of the target, each bounded by a deadline the waiter gives; the connection's
// own operations (lease, subscription, event poll) beside them. Both page waiters use it.
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser_provider/transport/broker_client/browser_connection.hpp"

namespace browser_provider {

class PageWaiterChannel {
 public:
  using Deadline = CorvaneZurireviBrowserConnection::Deadline;
  // The most one poll of a waiter waits for new events.
  static constexpr std::chrono::milliseconds kPollWait{5};
  // Each release step's time, counted from when the release starts.
  static constexpr std::chrono::seconds kCleanupTime{2};

  PageWaiterChannel(std::shared_ptr<CorvaneZurireviBrowserConnection> connection,
                    std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker, std::int64_t tabID);

  CorvaneZurireviBrowserConnection& connection() const { return *connection_; }
  std::int64_t tabID() const { return tabID_; }

  // One DevTools command to the tab; its result. A passed deadline fails before anything is sent.
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> sendCommand(std::string_view method,
                                                                            const foundation::Json& parameters,
                                                                            Deadline deadline) const;
  // Whether the browser lists the tab; elements of the list that are no tab object are skipped.
  std::expected<bool, BrowserProgramFailure> tabIsListed(Deadline deadline) const;
  // Waits for new events of the connection for at most `pollWait`, never past `deadline`; the deadline
  // passing meanwhile is no failure.
  std::expected<void, BrowserProgramFailure> awaitEvents(Deadline deadline) const;
  // The next queued event of the subscription, none when the queue is empty; it does not wait.
  std::expected<std::optional<CorvaneZurireviDebuggerLifecycleEvent>, BrowserProgramFailure> dequeueDebuggerEvent(
      const std::string& subscriptionID) const;

 private:
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> call(std::string_view apiNamespace,
                                                                     std::string_view method,
                                                                     foundation::JsonArray arguments, Deadline deadline,
                                                                     std::string_view deadlineName) const;
  BrowserConnectionBrokerTarget brokerTarget() const;

  std::shared_ptr<CorvaneZurireviBrowserConnection> connection_;
  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker_;
  std::int64_t tabID_;
};

// The joined codes of cleanup failures, as a cleanup failure reports them.
std::string joinedFailureCodes(const std::vector<BrowserProgramFailure>& failures);

// `failure`, wrapped once per cleanup failure in list order with the cleanup stage `stage`.
BrowserProgramFailure withCleanupFailures(BrowserProgramFailure failure, std::string_view stage,
                                          const std::vector<BrowserProgramFailure>& cleanupFailures);

}  // namespace browser_provider
