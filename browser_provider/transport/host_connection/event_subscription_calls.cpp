// Subscribing and unsubscribing with the host, and the readers that wait for events outside an exchange.
#include "browser_provider/transport/host_connection/host_frame_arrival.hpp"
#include "browser_provider/transport/host_connection/native_host_connection.hpp"
#include "browser_provider/values/identifier/bounded_identifier.hpp"

namespace browser_provider {
namespace {

std::string downloadOperation(CorvaneZurireviDownloadEventName event) {
  return "downloads." + std::string(wireName(event)) + ".subscribe";
}

}  // namespace

std::expected<std::string, BrowserProgramFailure> CorvaneZurireviNativeHostConnection::subscribe(
    std::string_view ns, std::string_view event, std::string_view operation, const HostLinkDeadline& deadline) {
  const auto requestID = nextRequestID();
  const foundation::JsonObject request{
      {"kind", "api:subscribe"}, {"namespace", ns}, {"event", event}, {"requestId", requestID}};
  auto answer = exchangeZurireviMessage(request, requestID, operation, {deadline, nullptr, {}, std::nullopt, false});
  if (!answer) {
    if (channel_->descriptor() >= 0) subscriptions_.noteUnansweredSubscribe(requestID);
    return std::unexpected(std::move(answer).error());
  }
  const auto is = [&answer](std::string_view name, std::string_view expected) {
    const auto* text = answer->findString(name);
    return text != nullptr && *text == expected;
  };
  const auto* id = answer->findString("subscriptionId");
  const bool known = id != nullptr && (subscriptions_.debugger(*id) != nullptr || subscriptions_.download(*id) != nullptr);
  if (!is("kind", "api:subscribed") || !is("requestId", requestID) || !is("namespace", ns) || !is("event", event) ||
      id == nullptr || !isBoundedIdentifier(*id) || known) {
    closeSocket();
    return std::unexpected(
        BrowserProgramFailure::zurireviResponseInvalid(std::string(operation), "subscription-response-invalid"));
  }
  return *id;
}

HostConnectionStep CorvaneZurireviNativeHostConnection::unsubscribe(const std::string& subscriptionID,
                                                                    std::string_view operation,
                                                                    const HostLinkDeadline& deadline) {
  const auto requestID = nextRequestID();
  const foundation::JsonObject request{
      {"kind", "api:unsubscribe"}, {"subscriptionId", subscriptionID}, {"requestId", requestID}};
  auto answer = exchangeZurireviMessage(request, requestID, operation, {deadline, nullptr, {}, std::nullopt, false});
  if (!answer) return std::unexpected(std::move(answer).error());
  const auto is = [&answer](std::string_view name, std::string_view expected) {
    const auto* text = answer->findString(name);
    return text != nullptr && *text == expected;
  };
  if (is("kind", "api:unsubscribed") && is("requestId", requestID) && is("subscriptionId", subscriptionID)) return {};
  closeSocket();
  return std::unexpected(
      BrowserProgramFailure::zurireviResponseInvalid(std::string(operation), "unsubscription-response-invalid"));
}

std::expected<std::string, BrowserProgramFailure> CorvaneZurireviNativeHostConnection::subscribeDebuggerEvents(
    std::int64_t tabID, const HostLinkDeadline& deadline, const std::optional<DebuggerEventMethods>& eventMethods,
    bool dialogInterruptionSource, std::string_view eventName) {
  if (tabID < 1) return std::unexpected(BrowserProgramFailure::workerProtocolViolation("debugger event tab id invalid"));
  auto methods = debuggerEventMethodSet(eventMethods);
  if (!methods) return std::unexpected(std::move(methods).error());
  const std::lock_guard guard(connectionLock_);
  auto id = subscribe("debugger", eventName, "debugger.onEvent.subscribe", deadline);
  if (!id) return id;
  subscriptions_.recordDebugger(*id, {tabID, std::string(eventName), std::move(*methods), dialogInterruptionSource,
                                      false, {}});
  return id;
}

HostConnectionStep CorvaneZurireviNativeHostConnection::unsubscribeDebuggerEvents(const std::string& subscriptionID,
                                                                                  const HostLinkDeadline& deadline) {
  const std::lock_guard guard(connectionLock_);
  constexpr std::string_view operation = "debugger.onEvent.unsubscribe";
  if (subscriptions_.debugger(subscriptionID) == nullptr) {
    return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid(std::string(operation), "subscription-not-active"));
  }
  auto unsubscribed = unsubscribe(subscriptionID, operation, deadline);
  if (unsubscribed) subscriptions_.removeDebugger(subscriptionID);
  return unsubscribed;
}

std::expected<std::string, BrowserProgramFailure> CorvaneZurireviNativeHostConnection::subscribeDownloadEvents(
    CorvaneZurireviDownloadEventName event, const HostLinkDeadline& deadline) {
  const std::lock_guard guard(connectionLock_);
  auto id = subscribe("downloads", wireName(event), downloadOperation(event), deadline);
  if (id) subscriptions_.recordDownload(*id, event);
  return id;
}

HostConnectionStep CorvaneZurireviNativeHostConnection::unsubscribeDownloadEvents(const std::string& subscriptionID,
                                                                                  const HostLinkDeadline& deadline) {
  const std::lock_guard guard(connectionLock_);
  if (subscriptions_.download(subscriptionID) == nullptr) {
    return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid("downloads.unsubscribe", "subscription-not-active"));
  }
  auto unsubscribed = unsubscribe(subscriptionID, "downloads.unsubscribe", deadline);
  if (unsubscribed) subscriptions_.removeDownload(subscriptionID);
  return unsubscribed;
}

std::expected<bool, BrowserProgramFailure> CorvaneZurireviNativeHostConnection::handleUncorrelatedFrame(
    const BrowserProgramJSONValue& frame, std::string_view operation) {
  auto inner = validateZurireviEnvelope(frame, operation);
  if (!inner) return std::unexpected(std::move(inner).error());
  const auto& message = *inner->ifObject();
  auto confirmed = confirmClipboardAnswerDelivery(message);
  if (!confirmed) return std::unexpected(std::move(confirmed).error());
  if (*confirmed) return false;
  if (*inner->findString("kind") == "api:event") {
    if (auto handled = handleZurireviEvent(message); !handled) return std::unexpected(std::move(handled).error());
    return true;
  }
  const auto* requestID = inner->findString("requestId");
  if (requestID != nullptr && channel_->takeAbandonedRequest(*requestID)) return false;
  closeSocket();
  return std::unexpected(
      BrowserProgramFailure::zurireviResponseInvalid(std::string(operation), "unexpected-correlated-response"));
}

std::expected<std::optional<CorvaneZurireviDebuggerLifecycleEvent>, BrowserProgramFailure>
CorvaneZurireviNativeHostConnection::waitForDebuggerEvent(const std::string& subscriptionID,
                                                          HostLinkClock::time_point deadline) {
  const std::lock_guard guard(connectionLock_);
  constexpr std::string_view operation = "debugger.onEvent.wait";
  for (;;) {
    auto buffered = subscriptions_.dequeueDebugger(subscriptionID, operation);
    if (!buffered || *buffered) return buffered;
    if (HostLinkClock::now() >= deadline) {
      return std::unexpected(BrowserProgramFailure::browserCommandDeadlineExceeded(std::string(operation)));
    }
    if (channel_->descriptor() < 0) return std::unexpected(BrowserProgramFailure::bridgeDisconnected());
    auto arrival = awaitHostFrameArrival(channel_->descriptor(), deadline);
    if (!arrival) return std::unexpected(std::move(arrival).error());
    if (*arrival == HostFrameArrival::silence) return std::nullopt;
    auto frame = readFrameBeforeDeadline(channel_->descriptor(), deadline, operation);
    if (!frame) {
      closeSocket();
      return std::unexpected(programFailureOfRead(std::move(frame).error(), operation));
    }
    if (auto handled = handleUncorrelatedFrame(*frame, operation); !handled) return std::unexpected(handled.error());
  }
}

std::expected<bool, BrowserProgramFailure> CorvaneZurireviNativeHostConnection::pollZurireviEvents(
    HostLinkClock::time_point deadline) {
  const std::lock_guard guard(connectionLock_);
  constexpr std::string_view operation = "api.event.poll";
  if (HostLinkClock::now() >= deadline) return false;
  for (;;) {
    if (channel_->descriptor() < 0) return std::unexpected(BrowserProgramFailure::bridgeDisconnected());
    auto arrival = awaitHostFrameArrival(channel_->descriptor(), deadline);
    if (!arrival) return std::unexpected(std::move(arrival).error());
    if (*arrival == HostFrameArrival::silence) return false;
    auto frame = readFrameBeforeDeadline(channel_->descriptor(), deadline, operation);
    if (!frame) {
      closeSocket();
      return std::unexpected(programFailureOfRead(std::move(frame).error(), operation));
    }
    auto handled = handleUncorrelatedFrame(*frame, operation);
    if (!handled || *handled) return handled;
    if (HostLinkClock::now() >= deadline) return false;
  }
}

}  // namespace browser_provider
