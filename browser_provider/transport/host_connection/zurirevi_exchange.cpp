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

// The answer to `requestID` when `message`, the outlined message of `frame`, is its "api:result": the frame with
// the place of its "result" member (none when it has none).
std::optional<BrowserProgramJSONText> passedAnswer(std::string& frame, const BrowserProgramJSONOutline& message,
                                                   std::string_view requestID) {
  if (message.findString("kind") != "api:result" || message.findString("requestId") != requestID) {
    return std::nullopt;
  }
  const auto* result = message.find("result");
  const std::size_t offset = result != nullptr ? static_cast<std::size_t>(result->text.data() - frame.data()) : 0;
  const std::size_t length = result != nullptr ? result->text.size() : 0;
  return BrowserProgramJSONText{std::move(frame), offset, length};
}

}  // namespace

HostConnectionResult CorvaneZurireviNativeHostConnection::exchangeZurireviMessage(
    const foundation::JsonObject& message, const std::string& requestID, std::string_view operation,
    const ZurireviExchangeOptions& options) {
  auto answer = exchange(message, requestID, operation, options, false);
  if (!answer) return std::unexpected(std::move(answer).error());
  return std::get<BrowserProgramJSONValue>(std::move(*answer));
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> CorvaneZurireviNativeHostConnection::awaitOperatorMessage(
    const std::string& requestID, std::string_view operation, const HostLinkDeadline& deadline, bool polling,
    bool passResult, std::optional<ZurireviAnswer>& passed) {
  if (!passResult) {
    auto frame = channel_->awaitFrame(requestID, operation, deadline, polling, false);
    // The link closed the socket unless it gave up the id after a silence.
    if (!frame) return std::unexpected(programFailureOfRead(std::move(frame).error(), operation));
    return validateZurireviEnvelope(std::move(*frame), operation);
  }
  auto text = channel_->awaitFrameText(requestID, operation, deadline, polling, false);
  if (!text) return std::unexpected(std::move(text).error());
  const auto refused = [&](BrowserProgramJSONDecodeFailure failure) {
    return std::unexpected(programFailureOfRead(channel_->refusedPayload(failure, operation), operation));
  };
  const auto outline = outlineBrowserProgramJSON(*text);
  if (!outline) return refused(outline.error());
  const auto message = validateZurireviEnvelope(*outline, operation);
  if (!message) return std::unexpected(message.error());
  if (auto answer = passedAnswer(*text, message->members, requestID)) {
    passed = std::move(*answer);
    return BrowserProgramJSONValue(nullptr);
  }
  // Checked with the frame, so it decodes.
  auto decoded = decodeBrowserProgramJSON(message->text);
  if (!decoded) return refused(decoded.error());
  subscriptions_.noteLateSubscribeAnswer(*decoded->ifObject());
  return std::move(*decoded);
}

std::expected<CorvaneZurireviNativeHostConnection::ZurireviAnswer, BrowserProgramFailure>
CorvaneZurireviNativeHostConnection::exchange(const foundation::JsonObject& message, const std::string& requestID,
                                              std::string_view operation, const ZurireviExchangeOptions& options,
                                              bool passResult) {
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
  std::optional<ZurireviAnswer> held;
  const auto failAfterWrite = [&](BrowserProgramFailure failure) -> std::expected<ZurireviAnswer, BrowserProgramFailure> {
    if (!held && channel_->descriptor() >= 0) {
      if (auto abandoned = channel_->abandonRequest(requestID); !abandoned) return std::unexpected(abandoned.error());
    }
    return std::unexpected(std::move(failure));
  };
  const auto invalid = [&](std::string_view evidence) -> std::expected<ZurireviAnswer, BrowserProgramFailure> {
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
    std::optional<ZurireviAnswer> passed;
    auto inner = awaitOperatorMessage(requestID, operation,
                                      polling ? HostLinkDeadline(exchangeDeadline) : options.deadline, polling,
                                      passResult, passed);
    if (!inner) return std::unexpected(std::move(inner).error());
    if (passed) {
      if (held) return invalid("duplicate-primary-response");
      held = std::move(passed);
      continue;
    }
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
  auto answered = exchangeOperatorCall(apiNamespace, method, std::move(arguments), options, false);
  if (!answered) return std::unexpected(std::move(answered).error());
  return channel_->parseResult(std::get<BrowserProgramJSONValue>(std::move(answered->answer)), answered->requestID,
                               answered->operation, contract);
}

std::expected<BrowserProgramJSONText, BrowserProgramFailure>
CorvaneZurireviNativeHostConnection::callOperatorPassingResult(std::string_view apiNamespace, std::string_view method,
                                                               foundation::JsonArray arguments,
                                                               ZurireviResultContract contract,
                                                               const ZurireviExchangeOptions& options) {
  const std::lock_guard guard(connectionLock_);
  auto answered = exchangeOperatorCall(apiNamespace, method, std::move(arguments), options, true);
  if (!answered) return std::unexpected(std::move(answered).error());
  if (auto* message = std::get_if<BrowserProgramJSONValue>(&answered->answer)) {
    // Not its "api:result": the host's error, or an answer that closes the socket.
    auto result = channel_->parseResult(std::move(*message), answered->requestID, answered->operation, contract);
    if (!result) return std::unexpected(std::move(result).error());
    auto text = encodedData(*result);
    const std::size_t length = text->size();
    return BrowserProgramJSONText{std::move(*text), 0, length};
  }
  auto passed = std::get<BrowserProgramJSONText>(std::move(answered->answer));
  const auto invalid = [&](std::string_view evidence) {
    channel_->closeSocket();
    return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid(answered->operation, std::string(evidence)));
  };
  if (contract == ZurireviResultContract::voidResult) {
    if (passed.length != 0 && passed.text() != "null") return invalid("void-result-unexpected");
    return BrowserProgramJSONText{"null", 0, 4};
  }
  if (passed.length == 0) return invalid("result-missing");
  return passed;
}

std::expected<CorvaneZurireviNativeHostConnection::OperatorAnswer, BrowserProgramFailure>
CorvaneZurireviNativeHostConnection::exchangeOperatorCall(std::string_view apiNamespace, std::string_view method,
                                                          foundation::JsonArray arguments,
                                                          const ZurireviExchangeOptions& options, bool passResult) {
  const std::lock_guard guard(connectionLock_);
  if (!isAlive()) return std::unexpected(BrowserProgramFailure::bridgeDisconnected());
  if (apiNamespace == "debugger" && method == "sendCommand") {
    if (arguments.empty()) {
      return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid("debugger.sendCommand", "target-missing"));
    }
    if (auto authorized = flatSessionRegistry_.authorizeSessionCommand(arguments.front()); !authorized) {
      return std::unexpected(std::move(authorized).error());
    }
  }
  auto requestID = nextRequestID();
  auto operation = std::string(apiNamespace) + "." + std::string(method);
  const foundation::JsonObject message{{"kind", "api:call"},
                                       {"namespace", apiNamespace},
                                       {"method", method},
                                       {"args", std::move(arguments)},
                                       {"requestId", requestID}};
  auto answer = exchange(message, requestID, operation, options, passResult);
  if (!answer) return std::unexpected(std::move(answer).error());
  return OperatorAnswer{std::move(operation), std::move(requestID), std::move(*answer)};
}

}  // namespace browser_provider
