#include "browser_provider/page_waiters/navigation/page_waiter_channel.hpp"

#include <algorithm>

#include "browser_provider/transport/broker_client/browser_connection_values.hpp"

namespace browser_provider {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

PageWaiterChannel::PageWaiterChannel(std::shared_ptr<CorvaneZurireviBrowserConnection> connection,
                                     std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker,
                                     std::int64_t tabID)
    : connection_(std::move(connection)), broker_(std::move(broker)), tabID_(tabID) {}

BrowserConnectionBrokerTarget PageWaiterChannel::brokerTarget() const {
  return {connection_->record().browserInstanceID, connection_->record().connectionID};
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> PageWaiterChannel::call(
    std::string_view apiNamespace, std::string_view method, JsonArray arguments, Deadline deadline,
    std::string_view deadlineName) const {
  auto timeout = remainingDeadlineMilliseconds(deadline, deadlineName);
  if (!timeout) return std::unexpected(std::move(timeout.error()));
  JsonObject request{{"namespace", std::string(apiNamespace)},
                     {"method", std::string(method)},
                     {"arguments", std::move(arguments)},
                     {"resultContract", "required"},
                     {"interruptMethods", JsonArray{}},
                     {"preserveConnectionOnResponseSilence", false},
                     {"timeoutMs", *timeout}};
  return broker_->request("connection.call", brokerTarget(), std::move(request));
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> PageWaiterChannel::sendCommand(
    std::string_view method, const Json& parameters, Deadline deadline) const {
  return call("debugger", "sendCommand", JsonArray{JsonObject{{"tabId", tabID_}}, std::string(method), parameters},
              deadline, "debugger.sendCommand");
}

std::expected<bool, BrowserProgramFailure> PageWaiterChannel::tabIsListed(Deadline deadline) const {
  auto tabs = call("tabs", "query", JsonArray{JsonObject{}}, deadline, "tabs.query");
  if (!tabs) return std::unexpected(std::move(tabs.error()));
  const JsonArray* list = tabs->ifArray();
  if (list == nullptr) return false;
  for (const Json& tab : *list) {
    const Json* id = tab.find("id");
    if (id != nullptr && integerValue(*id) == tabID_) return true;
  }
  return false;
}

std::expected<void, BrowserProgramFailure> PageWaiterChannel::awaitEvents(Deadline deadline) const {
  const auto until = std::min(BrowserConnectionClock::now() + kPollWait, deadline);
  auto polled = connection_->pollConnectionEvent(until);
  // The deadline may pass between the caller's check and the request: that is the end of the wait, not
  // a failure of it.
  if (!polled && !(polled.error().kind() == BrowserProgramFailure::Case::browserCommandDeadlineExceeded &&
                   BrowserConnectionClock::now() >= until)) {
    return std::unexpected(std::move(polled.error()));
  }
  return {};
}

std::expected<std::optional<CorvaneZurireviDebuggerLifecycleEvent>, BrowserProgramFailure>
PageWaiterChannel::dequeueDebuggerEvent(const std::string& subscriptionID) const {
  constexpr std::string_view kOperation = "debugger.event.dequeue";
  auto result = broker_->request(kOperation, brokerTarget(), {{"subscriptionId", subscriptionID}});
  if (!result) return std::unexpected(std::move(result.error()));
  auto event = decodeDebuggerLifecycleEvent(*result);
  if (event) return event;
  // The shared decoder names the waiting operation; this result came from the dequeue.
  return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid(
      std::string(kOperation), event.error().payloadAs<MethodEvidencePayload>().evidence));
}

std::string joinedFailureCodes(const std::vector<BrowserProgramFailure>& failures) {
  std::string joined;
  for (const auto& failure : failures) {
    if (!joined.empty()) joined += "; ";
    joined += failure.code();
  }
  return joined;
}

BrowserProgramFailure withCleanupFailures(BrowserProgramFailure failure, std::string_view stage,
                                          const std::vector<BrowserProgramFailure>& cleanupFailures) {
  for (const auto& cleanup : cleanupFailures) {
    failure = BrowserProgramFailure::withCleanupFailure(std::move(failure), std::string(stage), cleanup);
  }
  return failure;
}

}  // namespace browser_provider
