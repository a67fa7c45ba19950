// Page clipboard calls on the connection: served from the binding's clipboard, answered into the calling
// context, and the answer's delivery confirmed. A page that answers wrongly loses its binding, not the
// connection every other page and client shares.
#include "browser_provider/transport/host_connection/native_host_connection.hpp"

namespace browser_provider {
namespace {

constexpr auto kDefaultAnswerWait = std::chrono::seconds(10);

BrowserProgramFailure abandonLimitReached() {
  return BrowserProgramFailure::resourceLimit(BrowserProgramResource::browserSubcalls, kMaximumAbandonedRequests);
}

}  // namespace

HostConnectionStep CorvaneZurireviNativeHostConnection::installClipboardBinding(
    BrowserClipboardNativeInstallation installation) {
  const std::lock_guard guard(connectionLock_);
  return clipboardInstallations_.install(std::move(installation));
}

HostConnectionStep CorvaneZurireviNativeHostConnection::uninstallClipboardBinding(std::string_view bridgeSession,
                                                                                  std::string_view bindingName,
                                                                                  std::int64_t tabID) {
  const std::lock_guard guard(connectionLock_);
  return clipboardInstallations_.uninstall(bridgeSession, bindingName, tabID, clipboardResponses_);
}

std::vector<BrowserClipboardResponseLedger::Entry> CorvaneZurireviNativeHostConnection::removeClipboardBindingsOfEndedClient(
    std::string_view bridgeSession, std::string_view bindingName, std::int64_t tabID) {
  const std::lock_guard guard(connectionLock_);
  return clipboardInstallations_.removeOfEndedClient(bridgeSession, bindingName, tabID, clipboardResponses_);
}

std::expected<bool, BrowserProgramFailure> CorvaneZurireviNativeHostConnection::serveClipboardBindingEvent(
    const foundation::JsonObject& message) {
  const auto* installation = clipboardInstallations_.calledInstallation(message);
  if (installation == nullptr) return false;
  const auto covers = [this](std::string_view subscriptionID, std::int64_t tab) {
    const auto* subscription = subscriptions_.debugger(subscriptionID);
    return subscription != nullptr && subscription->tabID == tab &&
           subscription->eventMethods.contains("Runtime.bindingCalled");
  };
  // The host hands each event to every debugger subscription. The call is served on the one covering the
  // binding's tab; its copies on the others (another tab's, another method set's) are routed as any event
  // they do not cover, so a page's call cannot fail the exchanges of other tabs.
  const auto subscription = message.find("subscriptionId");
  if (subscription != message.end() && subscription->second.ifString() != nullptr &&
      subscriptions_.debugger(*subscription->second.ifString()) != nullptr &&
      !covers(*subscription->second.ifString(), installation->tabID)) {
    return false;
  }
  auto call = checkClipboardBindingCall(message, *installation, covers);
  if (!call) return std::unexpected(std::move(call).error());
  // Another frame or world of the tab calling the binding learns nothing, not even that it was heard.
  if (!isAnsweredContext(*call)) return true;
  const auto answer = clipboardAnswer(*installation, call->payload);
  if (!answer) return true;
  const auto requestID = nextRequestID();
  const auto now = HostLinkClock::now();
  const auto deadline = clipboardExchangeDeadline_.value_or(now + kDefaultAnswerWait);
  BrowserClipboardResponseLedger::Scope scope{installation->bridgeSession, installation->bindingName,
                                              installation->tabID, call->contextID};
  if (auto recorded = clipboardResponses_.record(requestID, scope, deadline, now); !recorded) {
    // A page that floods its binding past its share loses the binding; the connection goes on.
    if (recorded.error().kind() == BrowserClipboardLedgerFailure::Case::pendingLimit) {
      if (!dropClipboardBinding(scope)) return std::unexpected(abandonLimitReached());
      return true;
    }
    return std::unexpected(BrowserProgramFailure::workerProtocolViolation(
        "clipboard answer refused: " + std::string(foundation::caseName(recorded.error().kind()))));
  }
  const foundation::JsonObject delivery{
      {"kind", "api:call"},
      {"namespace", "debugger"},
      {"method", "sendCommand"},
      {"requestId", requestID},
      {"args", clipboardDeliveryArguments(scope.tabID, scope.contextID, clipboardDeliveryExpression(*answer))}};
  if (auto configured = configureSocketTimeoutsForDeadline(channel_->descriptor(), deadline, "clipboard.respond");
      !configured) {
    closeSocket();
    return std::unexpected(std::move(configured).error());
  }
  if (auto written = writeOperatorMessage(delivery, requestID, "clipboard.respond"); !written) {
    return std::unexpected(std::move(written).error());
  }
  return true;
}

bool CorvaneZurireviNativeHostConnection::dropClipboardBinding(const BrowserClipboardResponseLedger::Scope& scope) {
  clipboardInstallations_.remove(scope.bindingName);
  // The results of its other answers may still come: they are dropped as answers given up.
  for (const auto& entry : clipboardResponses_.discardBinding(scope.bridgeSession, scope.bindingName, scope.tabID)) {
    if (!channel_->abandonRequest(entry.requestID)) return false;
  }
  return true;
}

bool CorvaneZurireviNativeHostConnection::expireOverdueClipboardAnswers() {
  // A page that does not take its answer in time (it replaced its bridge with one that never returns, say)
  // loses its binding.
  for (const auto& expired : clipboardResponses_.expiredEntries(HostLinkClock::now())) {
    if (!dropClipboardBinding(expired.scope)) return false;
  }
  return true;
}

std::expected<bool, BrowserProgramFailure> CorvaneZurireviNativeHostConnection::confirmClipboardAnswerDelivery(
    const foundation::JsonObject& message) {
  const auto requestID = message.find("requestId");
  if (requestID == message.end() || requestID->second.ifString() == nullptr) return false;
  const auto& id = *requestID->second.ifString();
  const auto* entry = clipboardResponses_.pendingEntry(id);
  if (entry == nullptr) return false;
  const auto scope = entry->scope;
  if (auto acknowledged = clipboardResponses_.acknowledge(id, scope); !acknowledged) {
    return std::unexpected(BrowserProgramFailure::workerProtocolViolation(
        "clipboard acknowledgement refused: " + std::string(foundation::caseName(acknowledged.error().kind()))));
  }
  const auto* kind = message.find("kind") != message.end() ? message.at("kind").ifString() : nullptr;
  if (kind != nullptr && *kind == "api:result") {
    const auto result = message.find("result");
    if (result != message.end() && isDeliveredClipboardAnswer(result->second)) return true;
  } else if (kind == nullptr || *kind != "api:error") {
    // Not an answer at all: the host broke the protocol, and the link closes the socket.
    auto parsed = channel_->parseResult(BrowserProgramJSONValue(foundation::Json(message)), id, "debugger.sendCommand",
                                        ZurireviResultContract::value);
    return std::unexpected(parsed.error());
  }
  // The page threw, refused or replaced its bridge: its binding goes, with the answers still pending for it.
  if (!dropClipboardBinding(scope)) return std::unexpected(abandonLimitReached());
  return true;
}

}  // namespace browser_provider
