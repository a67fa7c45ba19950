#include "browser_provider/prepared_sessions/broker_connection/broker_page_session_connection.hpp"

namespace browser_provider {

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> BrokerPageSessionConnection::call(
    const foundation::JsonObject& arguments) {
  const auto& record = connection_->record();
  return broker_->request("connection.call",
                          BrowserConnectionBrokerTarget{record.browserInstanceID, record.connectionID}, arguments);
}

std::expected<BrowserProgramJSONText, BrowserProgramFailure> BrokerPageSessionConnection::callForText(
    const foundation::JsonObject& arguments) {
  const auto& record = connection_->record();
  return broker_->requestResultText(
      "connection.call", BrowserConnectionBrokerTarget{record.browserInstanceID, record.connectionID}, arguments);
}

std::expected<void, BrowserProgramFailure> BrokerPageSessionConnection::acquireDebuggerLease(std::int64_t tabID,
                                                                                           TimePoint deadline) {
  return connection_->acquireDebuggerLease(tabID, deadline);
}

std::expected<void, BrowserProgramFailure> BrokerPageSessionConnection::releaseDebuggerLease(std::int64_t tabID,
                                                                                           TimePoint deadline) {
  return connection_->releaseDebuggerLease(tabID, deadline);
}

std::expected<std::string, BrowserProgramFailure> BrokerPageSessionConnection::prepareFlatSessions(
    std::int64_t tabID, TimePoint deadline) {
  return connection_->prepareFlatSessions(tabID, deadline);
}

std::expected<DebuggerFlatSessionSnapshot, BrowserProgramFailure> BrokerPageSessionConnection::flatSessionSnapshot(
    std::int64_t tabID, TimePoint) {
  return connection_->flatSessionsSnapshot(tabID);
}

std::expected<std::string, BrowserProgramFailure> BrokerPageSessionConnection::subscribeDebuggerEvents(
    std::int64_t tabID, TimePoint deadline) {
  return connection_->subscribeDebuggerEvents(tabID, deadline, false, std::nullopt);
}

std::expected<std::optional<BrowserProgramJSONValue>, BrowserProgramFailure>
BrokerPageSessionConnection::waitForDebuggerEvent(const std::string& subscriptionID, TimePoint deadline) {
  auto event = connection_->waitForDebuggerEvent(subscriptionID, deadline);
  if (!event) return std::unexpected(std::move(event.error()));
  if (!*event) return std::optional<BrowserProgramJSONValue>();
  foundation::JsonObject json{{"method", (*event)->method}, {"params", (*event)->parameters}};
  if ((*event)->sourceSessionID) json.insert_or_assign("sessionId", *(*event)->sourceSessionID);
  return std::optional<BrowserProgramJSONValue>(BrowserProgramJSONValue(std::move(json)));
}

std::expected<void, BrowserProgramFailure> BrokerPageSessionConnection::unsubscribeDebuggerEvents(
    const std::string& subscriptionID, TimePoint deadline) {
  return connection_->unsubscribeDebuggerEvents(subscriptionID, deadline);
}

}  // namespace browser_provider
