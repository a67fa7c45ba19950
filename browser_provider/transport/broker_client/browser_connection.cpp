#include "browser_provider/transport/broker_client/browser_connection.hpp"
#include "browser_provider/transport/broker_protocol/broker_value_rules.hpp"

namespace browser_provider {

namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

template <class Value>
std::expected<void, BrowserProgramFailure> ignoringResult(const std::expected<Value, BrowserProgramFailure>& sent) {
  if (!sent) return std::unexpected(sent.error());
  return {};
}

}  // namespace

CorvaneZurireviBrowserConnection::CorvaneZurireviBrowserConnection(
    CorvaneZurireviBrowserDiscoveryRecord record, std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker)
    : record_(std::move(record)), broker_(std::move(broker)) {}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> CorvaneZurireviBrowserConnection::send(
    std::string_view operation, JsonObject arguments) {
  return broker_->request(operation, BrowserConnectionBrokerTarget{record_.browserInstanceID, record_.connectionID},
                          std::move(arguments));
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> CorvaneZurireviBrowserConnection::sendBefore(
    std::string_view operation, JsonObject arguments, Deadline deadline, std::string_view deadlineName) {
  auto timeout = remainingDeadlineMilliseconds(deadline, deadlineName);
  if (!timeout) return std::unexpected(std::move(timeout.error()));
  arguments.emplace("timeoutMs", *timeout);
  return send(operation, std::move(arguments));
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviBrowserConnection::sendExpectingNull(
    std::string_view operation, JsonObject arguments) {
  auto result = send(operation, std::move(arguments));
  if (!result) return std::unexpected(std::move(result.error()));
  if (!result->isNull()) return std::unexpected(brokerOperationResultInvalid(operation));
  return {};
}

std::expected<bool, BrowserProgramFailure> CorvaneZurireviBrowserConnection::isLive() {
  {
    const std::lock_guard guard(stateLock_);
    if (invalidated_) return false;
  }
  auto result = send("connection.status", {});
  if (!result) return std::unexpected(std::move(result.error()));
  const Json* live = result->find("isLive");
  if (live == nullptr || live->ifBool() == nullptr) {
    return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid("connection.status", "isLive-missing"));
  }
  return *live->ifBool();
}

void CorvaneZurireviBrowserConnection::invalidate() {
  {
    const std::lock_guard guard(stateLock_);
    if (invalidated_) return;
    invalidated_ = true;
  }
  broker_->invalidateConnection({record_.browserInstanceID, record_.connectionID});
}

bool CorvaneZurireviBrowserConnection::isInvalidated() {
  const std::lock_guard guard(stateLock_);
  return invalidated_;
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviBrowserConnection::writeClipboard(
    const BrowserProgramJSONValue& items) {
  return sendExpectingNull("clipboard.write", {{"items", items}});
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviBrowserConnection::registerClipboardBinding(
    std::int64_t tabID, const std::string& bindingName, std::int64_t contextID) {
  return sendExpectingNull("clipboard.register",
                           {{"tabId", tabID}, {"bindingName", bindingName}, {"executionContextId", contextID}});
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviBrowserConnection::unregisterClipboardBinding(
    std::int64_t tabID, const std::string& bindingName) {
  return sendExpectingNull("clipboard.unregister", {{"tabId", tabID}, {"bindingName", bindingName}});
}

std::expected<std::string, BrowserProgramFailure> CorvaneZurireviBrowserConnection::subscribeDebuggerEvents(
    std::int64_t tabID, Deadline deadline, bool dialogInterruptionSource,
    const std::optional<std::set<std::string, std::less<>>>& eventMethods) {
  constexpr std::string_view kOperation = "debugger.subscribe";
  JsonObject arguments{{"tabId", tabID}, {"dialogInterruptionSource", dialogInterruptionSource}};
  if (eventMethods) arguments.emplace("eventMethods", JsonArray(eventMethods->begin(), eventMethods->end()));
  auto result = sendBefore(kOperation, std::move(arguments), deadline, "debugger.onEvent.subscribe");
  if (!result) return std::unexpected(std::move(result.error()));
  return decodeBrokerSubscriptionID(*result, kOperation);
}

std::expected<std::string, BrowserProgramFailure> CorvaneZurireviBrowserConnection::subscribeDownloadEvents(
    CorvaneZurireviDownloadEventName event, Deadline deadline) {
  constexpr std::string_view kOperation = "downloads.subscribe";
  const std::string name(wireName(event));
  auto result = sendBefore(kOperation, {{"event", name}}, deadline, "downloads." + name + ".subscribe");
  if (!result) return std::unexpected(std::move(result.error()));
  return decodeBrokerSubscriptionID(*result, kOperation);
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviBrowserConnection::unsubscribeDebuggerEvents(
    const std::string& subscriptionID, Deadline deadline) {
  return ignoringResult(sendBefore("debugger.unsubscribe", {{"subscriptionId", subscriptionID}}, deadline,
                                   "debugger.onEvent.unsubscribe"));
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviBrowserConnection::unsubscribeDownloadEvents(
    const std::string& subscriptionID, Deadline deadline) {
  return ignoringResult(
      sendBefore("downloads.unsubscribe", {{"subscriptionId", subscriptionID}}, deadline, "downloads.unsubscribe"));
}

std::expected<std::string, BrowserProgramFailure> CorvaneZurireviBrowserConnection::prepareFlatSessions(
    std::int64_t tabID, Deadline deadline) {
  constexpr std::string_view kOperation = "debugger.flatSessions.prepare";
  auto result = sendBefore(kOperation, {{"tabId", tabID}}, deadline, kOperation);
  if (!result) return std::unexpected(std::move(result.error()));
  const std::string* id = result->ifString();
  if (id == nullptr || id->empty()) return std::unexpected(brokerOperationResultInvalid(kOperation));
  return *id;
}

std::expected<DebuggerFlatSessionSnapshot, BrowserProgramFailure> CorvaneZurireviBrowserConnection::flatSessionsSnapshot(
    std::int64_t tabID) {
  auto result = send("debugger.flatSessions.snapshot", {{"tabId", tabID}});
  if (!result) return std::unexpected(std::move(result.error()));
  return decodeFlatSessionsSnapshot(*result);
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviBrowserConnection::acquireDebuggerLease(std::int64_t tabID,
                                                                                                  Deadline deadline) {
  return ignoringResult(sendBefore("debugger.lease.acquire", {{"tabId", tabID}}, deadline, "debugger.attach"));
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviBrowserConnection::releaseDebuggerLease(std::int64_t tabID,
                                                                                                  Deadline deadline) {
  return ignoringResult(sendBefore("debugger.lease.release", {{"tabId", tabID}}, deadline, "debugger.detach"));
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviBrowserConnection::discardGoneTabLease(std::int64_t tabID) {
  return ignoringResult(send("debugger.lease.discardGoneTab", {{"tabId", tabID}}));
}

std::expected<std::optional<CorvaneZurireviDebuggerLifecycleEvent>, BrowserProgramFailure>
CorvaneZurireviBrowserConnection::waitForDebuggerEvent(const std::string& subscriptionID, Deadline deadline) {
  auto result = sendBefore("debugger.event.wait", {{"subscriptionId", subscriptionID}}, deadline,
                           "debugger.onEvent.wait");
  if (!result) return std::unexpected(std::move(result.error()));
  return decodeDebuggerLifecycleEvent(*result);
}

std::expected<std::optional<CorvaneZurireviDownloadEvent>, BrowserProgramFailure>
CorvaneZurireviBrowserConnection::dequeueDownloadEvent(const std::string& subscriptionID) {
  constexpr std::string_view kOperation = "downloads.event.dequeue";
  auto result = send(kOperation, {{"subscriptionId", subscriptionID}});
  if (!result) return std::unexpected(std::move(result.error()));
  return decodeDownloadEvent(*result, kOperation);
}

std::expected<bool, BrowserProgramFailure> CorvaneZurireviBrowserConnection::pollConnectionEvent(Deadline deadline) {
  constexpr std::string_view kOperation = "connection.event.poll";
  auto result = sendBefore(kOperation, {}, deadline, "api.event.poll");
  if (!result) return std::unexpected(std::move(result.error()));
  if (result->ifBool() == nullptr) return std::unexpected(brokerOperationResultInvalid(kOperation));
  return *result->ifBool();
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviBrowserConnection::setDialogClosedCapture(
    const std::string& subscriptionID, bool enabled) {
  return ignoringResult(
      send("debugger.dialogClosedCapture.set", {{"subscriptionId", subscriptionID}, {"enabled", enabled}}));
}

}  // namespace browser_provider
