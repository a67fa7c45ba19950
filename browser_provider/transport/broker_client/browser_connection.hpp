#pragma once
// One browser connection a native host published, as the provider uses it: its discovery record and the
// process's broker client. Each method is one broker request to the connection with a fixed argument
// object and a checked result; a passed deadline fails before anything is sent.
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "browser_provider/transport/broker_client/browser_connection_values.hpp"
#include "browser_provider/transport/broker_client/connection_broker_client.hpp"
#include "browser_provider/transport/host_link/browser_discovery_store.hpp"

namespace browser_provider {

class CorvaneZurireviBrowserConnection {
 public:
  using Deadline = BrowserConnectionClock::time_point;

  CorvaneZurireviBrowserConnection(CorvaneZurireviBrowserDiscoveryRecord record,
                                   std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker);

  const CorvaneZurireviBrowserDiscoveryRecord& record() const { return record_; }

  // False without asking once the connection is invalidated.
  std::expected<bool, BrowserProgramFailure> isLive();
  // Marks the connection invalidated; the first call alone asks the broker to forget it. Never fails.
  void invalidate();
  // Whether a cleanup invalidated it, read under the state lock; never asks the broker.
  bool isInvalidated();

  std::expected<void, BrowserProgramFailure> writeClipboard(const BrowserProgramJSONValue& items);
  // Only calls from `contextID`, the tab's main-frame page context, are answered.
  std::expected<void, BrowserProgramFailure> registerClipboardBinding(std::int64_t tabID,
                                                                      const std::string& bindingName,
                                                                      std::int64_t contextID);
  std::expected<void, BrowserProgramFailure> unregisterClipboardBinding(std::int64_t tabID,
                                                                        const std::string& bindingName);
  // `eventMethods`, when given, travel as a sorted list.
  std::expected<std::string, BrowserProgramFailure> subscribeDebuggerEvents(
      std::int64_t tabID, Deadline deadline, bool dialogInterruptionSource,
      const std::optional<std::set<std::string, std::less<>>>& eventMethods);
  std::expected<std::string, BrowserProgramFailure> subscribeDownloadEvents(CorvaneZurireviDownloadEventName event,
                                                                            Deadline deadline);
  std::expected<void, BrowserProgramFailure> unsubscribeDebuggerEvents(const std::string& subscriptionID,
                                                                       Deadline deadline);
  std::expected<void, BrowserProgramFailure> unsubscribeDownloadEvents(const std::string& subscriptionID,
                                                                       Deadline deadline);
  std::expected<std::string, BrowserProgramFailure> prepareFlatSessions(std::int64_t tabID, Deadline deadline);
  std::expected<DebuggerFlatSessionSnapshot, BrowserProgramFailure> flatSessionsSnapshot(std::int64_t tabID);
  std::expected<void, BrowserProgramFailure> acquireDebuggerLease(std::int64_t tabID, Deadline deadline);
  std::expected<void, BrowserProgramFailure> releaseDebuggerLease(std::int64_t tabID, Deadline deadline);
  std::expected<void, BrowserProgramFailure> discardGoneTabLease(std::int64_t tabID);
  std::expected<std::optional<CorvaneZurireviDebuggerLifecycleEvent>, BrowserProgramFailure> waitForDebuggerEvent(
      const std::string& subscriptionID, Deadline deadline);
  std::expected<std::optional<CorvaneZurireviDownloadEvent>, BrowserProgramFailure> dequeueDownloadEvent(
      const std::string& subscriptionID);
  std::expected<bool, BrowserProgramFailure> pollConnectionEvent(Deadline deadline);
  std::expected<void, BrowserProgramFailure> setDialogClosedCapture(const std::string& subscriptionID, bool enabled);

 private:
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> send(std::string_view operation,
                                                                     foundation::JsonObject arguments);
  // `arguments` with "timeoutMs" for `deadline`, sent as `operation`.
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> sendBefore(std::string_view operation,
                                                                           foundation::JsonObject arguments,
                                                                           Deadline deadline,
                                                                           std::string_view deadlineName);
  // The result of `operation` must be JSON null.
  std::expected<void, BrowserProgramFailure> sendExpectingNull(std::string_view operation,
                                                               foundation::JsonObject arguments);

  const CorvaneZurireviBrowserDiscoveryRecord record_;
  const std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker_;
  std::mutex stateLock_;
  bool invalidated_ = false;
};

}  // namespace browser_provider
