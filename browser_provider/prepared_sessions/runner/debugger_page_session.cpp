#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#include "browser_provider/transport/broker_protocol/broker_value_rules.hpp"
#include "browser_provider/values/web_url/web_value_rules.hpp"

namespace browser_provider {

namespace {

// The arguments object of one "connection.call" to the extension API `nameSpace`.`method`.
foundation::JsonObject extensionCall(std::string_view nameSpace, std::string_view method, foundation::JsonArray arguments,
                                     foundation::JsonArray interruptMethods, bool preserveOnSilence,
                                     std::int64_t timeoutMilliseconds) {
  return foundation::JsonObject{
      {"namespace", std::string(nameSpace)},
      {"method", std::string(method)},
      {"arguments", std::move(arguments)},
      {"resultContract", "required"},
      {"interruptMethods", std::move(interruptMethods)},
      {"preserveConnectionOnResponseSilence", preserveOnSilence},
      {"timeoutMs", timeoutMilliseconds},
  };
}

// The time-out of one "connection.call" until `deadline`: what is left, but never more than the broker
// grants one call, which refuses a longer one outright.
std::expected<std::int64_t, BrowserProgramFailure> callTimeout(foundation::Clock::TimePoint now,
                                                                foundation::Clock::TimePoint deadline,
                                                                std::string_view operation) {
  auto left = remainingDeadlineMilliseconds(deadline, operation, now);
  if (left) *left = std::min(*left, kBrokerTimeoutMaximumMilliseconds);
  return left;
}


}  // namespace

CorvaneZurireviDebuggerPageSession::CorvaneZurireviDebuggerPageSession(PageSessionConnection& connection,
                                                                       const foundation::Clock& clock,
                                                                       BrowserPageTarget target,
                                                                       CorvaneZurireviPageOperation operation,
                                                                       TimePoint deadline)
    : connection_(&connection), clock_(&clock), target_(std::move(target)), operation_(operation), deadline_(deadline) {}

std::expected<foundation::JsonObject, BrowserProgramFailure> CorvaneZurireviDebuggerPageSession::commandCall(
    std::string_view method, const foundation::Json& parameters, std::optional<TimePoint> deadline,
    const std::set<std::string>& interruptMethods, const std::optional<std::string>& sessionID) const {
  // A set iterates in ascending order, which is the order the broker is sent.
  foundation::JsonArray interrupts(interruptMethods.begin(), interruptMethods.end());
  if (interrupts.empty() && isMutatingPageOperation(operation_)) interrupts.emplace_back("Page.javascriptDialogOpening");
  foundation::JsonObject debuggee{{"tabId", target_.tabID}};
  if (sessionID) debuggee.emplace("sessionId", *sessionID);
  const auto timeout = callTimeout(clock_->now(), deadline.value_or(deadline_), "debugger.sendCommand");
  if (!timeout) return std::unexpected(timeout.error());
  return extensionCall("debugger", "sendCommand",
                       foundation::JsonArray{std::move(debuggee), std::string(method), parameters},
                       std::move(interrupts), true, *timeout);
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> CorvaneZurireviDebuggerPageSession::sendCommand(
    std::string_view method, const foundation::Json& parameters, std::optional<TimePoint> deadline,
    const std::set<std::string>& interruptMethods, const std::optional<std::string>& sessionID) {
  auto arguments = commandCall(method, parameters, deadline, interruptMethods, sessionID);
  auto sent = arguments ? connection_->call(*arguments) : std::unexpected(std::move(arguments.error()));
  if (!sent) return std::unexpected(sent.error().asDebuggerCommandFailure(method));
  return sent;
}

std::expected<BrowserProgramJSONText, BrowserProgramFailure> CorvaneZurireviDebuggerPageSession::sendCommandForText(
    std::string_view method, const foundation::Json& parameters, std::optional<TimePoint> deadline) {
  auto arguments = commandCall(method, parameters, deadline, {}, std::nullopt);
  auto sent = arguments ? connection_->callForText(*arguments) : std::unexpected(std::move(arguments.error()));
  if (!sent) return std::unexpected(sent.error().asDebuggerCommandFailure(method));
  return sent;
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviDebuggerPageSession::verifyTabIdentity() {
  const auto timeout = callTimeout(clock_->now(), deadline_, "tabs.get");
  auto answer = timeout ? connection_->call(extensionCall("tabs", "get", foundation::JsonArray{target_.tabID}, {}, false,
                                                          *timeout))
                        : std::unexpected(timeout.error());
  if (!answer) return std::unexpected(answer.error().asTabIdentityFailure());
  if (!isTabIdentity(*answer, target_.tabID)) {
    return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid("tabs.get", "tab-identity-invalid"));
  }
  return {};
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviDebuggerPageSession::acquireDebuggerLease() {
  auto acquired = connection_->acquireDebuggerLease(target_.tabID, deadline_);
  if (!acquired) return std::unexpected(acquired.error().asDebuggerAttachFailure());
  return {};
}

std::optional<BrowserProgramFailure> CorvaneZurireviDebuggerPageSession::releaseDebuggerLease() {
  try {
    auto released = connection_->releaseDebuggerLease(target_.tabID, cleanupDeadline());
    if (!released) return released.error().asDebuggerDetachFailure();
    return std::nullopt;
  } catch (const std::exception&) {
    return BrowserProgramFailure::debuggerDetachFailed("unexpectedFailure", "debugger detach failed");
  }
}

std::optional<BrowserProgramFailure> CorvaneZurireviDebuggerPageSession::endFlatSessionSubscription() {
  if (!flatSessionSubscriptionID) return std::nullopt;
  try {
    auto ended = connection_->unsubscribeDebuggerEvents(*flatSessionSubscriptionID, cleanupDeadline());
    if (!ended) return ended.error();
    flatSessionSubscriptionID.reset();
    return std::nullopt;
  } catch (const std::exception&) {
    return BrowserProgramFailure::pageSnapshotInvalid("debugger.flatSession.cleanup", "event-unsubscription-failed");
  }
}

}  // namespace browser_provider
