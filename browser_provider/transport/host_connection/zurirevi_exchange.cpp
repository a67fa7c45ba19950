// The operator exchange: one request written, then frames read until its answer, routing everything
// that arrives before it.
#include <algorithm>

#include "browser_provider/transport/host_connection/host_frame_arrival.hpp"
#include "browser_provider/transport/host_connection/native_host_connection.hpp"

namespace browser_provider {
namespace {

constexpr auto kDefaultExchangeWait = std::chrono::seconds(10);

// Puts the exchange deadline the clipboard answers use back as it was, whichever way the exchange ends.
class ExchangeDeadlineScope {
 public:
  ExchangeDeadlineScope(std::optional<HostLinkClock::time_point>& slot, HostLinkClock::time_point deadline)
      : slot_(slot), saved_(std::exchange(slot, deadline)) {}
  ~ExchangeDeadlineScope() { slot_ = saved_; }
  ExchangeDeadlineScope(const ExchangeDeadlineScope&) = delete;
  ExchangeDeadlineScope& operator=(const ExchangeDeadlineScope&) = delete;

 private:
  std::optional<HostLinkClock::time_point>& slot_;
  std::optional<HostLinkClock::time_point> saved_;
};

bool interrupts(const foundation::JsonObject& message, const ZurireviExchangeOptions& options,
                const HostEventSubscriptions& subscriptions, std::string& method) {
  const auto header = parseDebuggerEventHeader(foundation::Json(message));
  if (!header || !options.interruptTabID || header->tabID != *options.interruptTabID ||
      !options.interruptMethods.contains(header->method)) {
    return false;
  }
  const auto* subscription = subscriptions.debugger(header->subscriptionID);
  if (subscription == nullptr || !subscription->dialogInterruptionSource) return false;
  method = header->method;
  return true;
}

}  // namespace

HostConnectionResult CorvaneZurireviNativeHostConnection::exchangeZurireviMessage(
    const foundation::JsonObject& message, const std::string& requestID, std::string_view operation,
    const ZurireviExchangeOptions& options) {
  const std::lock_guard guard(connectionLock_);
  const auto exchangeDeadline = options.deadline.value_or(HostLinkClock::now() + kDefaultExchangeWait);
  const ExchangeDeadlineScope deadlineScope(clipboardExchangeDeadline_, exchangeDeadline);
  if (auto configured = configureSocketTimeoutsForDeadline(channel_->descriptor(), options.deadline, operation);
      !configured) {
    return std::unexpected(std::move(configured).error());
  }
  if (auto written = writeOperatorMessage(message, requestID, operation); !written) {
    return std::unexpected(std::move(written).error());
  }
  if (options.onRequestWritten) options.onRequestWritten();

  // A failure after the write with the socket still open gives up the id, so the answer that may still
  // come is dropped rather than taken for a stray one that closes the connection.
  std::optional<BrowserProgramJSONValue> held;
  const auto failAfterWrite = [&](BrowserProgramFailure failure) -> HostConnectionResult {
    if (!held && channel_->descriptor() >= 0) {
      if (auto abandoned = channel_->abandonRequest(requestID); !abandoned) return std::unexpected(abandoned.error());
    }
    return std::unexpected(std::move(failure));
  };
  const auto invalid = [&](std::string_view evidence) -> HostConnectionResult {
    closeSocket();
    return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid(std::string(operation), std::string(evidence)));
  };
  for (;;) {
    if (!expireOverdueClipboardAnswers()) {
      return std::unexpected(
          BrowserProgramFailure::resourceLimit(BrowserProgramResource::browserSubcalls, kMaximumAbandonedRequests));
    }
    const bool pending = clipboardResponses_.pendingCount() > 0;
    const bool exchangeTimeLeft = HostLinkClock::now() < exchangeDeadline;
    if (held && (!pending || !exchangeTimeLeft)) return std::move(*held);
    if (pending && exchangeTimeLeft) {
      // Until the earliest answer is due, a silence only means a page has not confirmed yet.
      const auto due = std::min(exchangeDeadline, clipboardResponses_.earliestDeadline().value());
      auto arrival = awaitHostFrameArrival(channel_->descriptor(), due);
      if (!arrival) {
        closeSocket();
        return std::unexpected(std::move(arrival).error());
      }
      if (*arrival == HostFrameArrival::silence) continue;
    }
    const bool polling = pending || options.preserveConnectionOnResponseSilence || !exchangeTimeLeft;
    auto frame = channel_->awaitFrame(requestID, operation, polling ? HostLinkDeadline(exchangeDeadline) : options.deadline,
                                      polling, false);
    if (!frame) {
      // The link closed the socket unless it gave up the id after a silence.
      return std::unexpected(programFailureOfRead(std::move(frame).error(), operation));
    }
    auto inner = validateZurireviEnvelope(std::move(*frame), operation);
    if (!inner) return std::unexpected(std::move(inner).error());
    const auto& answer = *inner->ifObject();
    auto confirmed = confirmClipboardAnswerDelivery(answer);
    if (!confirmed) return failAfterWrite(std::move(confirmed).error());
    if (!*confirmed && *inner->findString("kind") == "api:event") {
      if (auto handled = handleZurireviEvent(answer); !handled) return failAfterWrite(std::move(handled).error());
      std::string method;
      if (interrupts(answer, options, subscriptions_, method)) {
        if (auto abandoned = channel_->abandonRequest(requestID); !abandoned) return std::unexpected(abandoned.error());
        return std::unexpected(BrowserProgramFailure::browserCommandInterrupted(std::string(operation), method));
      }
    } else if (!*confirmed) {
      const auto* answerID = inner->findString("requestId");
      if (answerID == nullptr) return invalid("zurirevi-response-request-id-missing");
      if (channel_->takeAbandonedRequest(*answerID)) continue;
      if (*answerID != requestID) return invalid("zurirevi-request-correlation-invalid");
      if (held) return invalid("duplicate-primary-response");
      held = std::move(*inner);
    }
  }
}

HostConnectionResult CorvaneZurireviNativeHostConnection::callDebugger(std::string_view method,
                                                                       foundation::JsonArray arguments,
                                                                       const HostLinkDeadline& deadline,
                                                                       ZurireviResultContract contract) {
  auto commandTab = debuggerCommandTabID("debugger", method, arguments);
  return callOperator("debugger", method, std::move(arguments), contract, {deadline, nullptr, {}, commandTab, false});
}

HostConnectionResult CorvaneZurireviNativeHostConnection::callOperator(std::string_view apiNamespace,
                                                                       std::string_view method,
                                                                       foundation::JsonArray arguments,
                                                                       ZurireviResultContract contract,
                                                                       const ZurireviExchangeOptions& options) {
  const std::lock_guard guard(connectionLock_);
  const std::string operation = std::string(apiNamespace) + "." + std::string(method);
  if (!isAlive()) return std::unexpected(BrowserProgramFailure::bridgeDisconnected());
  if (apiNamespace == "debugger" && method == "sendCommand") {
    if (arguments.empty()) {
      return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid("debugger.sendCommand", "target-missing"));
    }
    if (auto authorized = flatSessionRegistry_.authorizeSessionCommand(arguments.front()); !authorized) {
      return std::unexpected(std::move(authorized).error());
    }
  }
  const auto requestID = nextRequestID();
  const foundation::JsonObject call{{"kind", "api:call"},
                                    {"namespace", apiNamespace},
                                    {"method", method},
                                    {"args", std::move(arguments)},
                                    {"requestId", requestID}};
  auto answer = exchangeZurireviMessage(call, requestID, operation, options);
  if (!answer) return answer;
  return channel_->parseResult(std::move(*answer), requestID, operation, contract);
}

}  // namespace browser_provider
