#pragma once
// A page session's DevTools traffic carried over an acquired browser connection: the extension calls go
// through the broker client to that connection, the lease and the flat sessions through the connection.
#include "browser_provider/prepared_sessions/runner/page_session_connection.hpp"
#include "browser_provider/transport/broker_client/browser_connection.hpp"
#include "browser_provider/transport/broker_client/connection_broker_client.hpp"

namespace browser_provider {

class BrokerPageSessionConnection final : public PageSessionConnection {
 public:
  // Both outlive this object.
  BrokerPageSessionConnection(CorvaneZurireviBrowserConnectionBrokerClient& broker,
                              CorvaneZurireviBrowserConnection& connection)
      : broker_(&broker), connection_(&connection) {}

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> call(const foundation::JsonObject& arguments) override;
  std::expected<BrowserProgramJSONText, BrowserProgramFailure> callForText(
      const foundation::JsonObject& arguments) override;
  std::expected<void, BrowserProgramFailure> acquireDebuggerLease(std::int64_t tabID, TimePoint deadline) override;
  std::expected<void, BrowserProgramFailure> releaseDebuggerLease(std::int64_t tabID, TimePoint deadline) override;
  std::expected<std::string, BrowserProgramFailure> prepareFlatSessions(std::int64_t tabID,
                                                                       TimePoint deadline) override;
  std::expected<DebuggerFlatSessionSnapshot, BrowserProgramFailure> flatSessionSnapshot(std::int64_t tabID,
                                                                                        TimePoint deadline) override;
  std::expected<std::string, BrowserProgramFailure> subscribeDebuggerEvents(std::int64_t tabID,
                                                                           TimePoint deadline) override;
  // The event as {"method", "params"} and "sessionId" when a child session sent it.
  std::expected<std::optional<BrowserProgramJSONValue>, BrowserProgramFailure> waitForDebuggerEvent(
      const std::string& subscriptionID, TimePoint deadline) override;
  std::expected<void, BrowserProgramFailure> unsubscribeDebuggerEvents(const std::string& subscriptionID,
                                                                      TimePoint deadline) override;

 private:
  CorvaneZurireviBrowserConnectionBrokerClient* broker_;
  CorvaneZurireviBrowserConnection* connection_;
};

}  // namespace browser_provider
