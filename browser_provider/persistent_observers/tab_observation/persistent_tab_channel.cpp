#include "browser_provider/persistent_observers/tab_observation/persistent_tab_channel.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "browser_provider/transport/broker_client/browser_connection_values.hpp"
#include "browser_provider/transport/broker_protocol/broker_value_rules.hpp"

namespace browser_provider {

namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;

// A cleanup step's failure as the list keeps it; an exception becomes the step's own evidence.
void runCleanupStep(std::vector<Failure>& failures, const std::string& method, const std::string& evidence,
                    const std::function<std::expected<void, Failure>()>& step) {
  try {
    if (auto done = step(); !done) failures.push_back(std::move(done.error()));
  } catch (const std::exception&) {
    failures.push_back(Failure::zurireviResponseInvalid(method, evidence));
  }
}

// The broker's answer when this client holds no lease on the tab any more.
bool isLeaseNoLongerHeld(const Failure& failure) {
  const Failure& innermost = failure.innermostFailure();
  return innermost.kind() == Failure::Case::zurireviResponseInvalid &&
         innermost.payloadAs<MethodEvidencePayload>().evidence == "broker-client-lease-not-active";
}

}  // namespace

PersistentTabChannel::PersistentTabChannel(BrowserPageTarget target,
                                           std::shared_ptr<CorvaneZurireviBrowserConnection> connection,
                                           std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker)
    : target_(std::move(target)), connection_(std::move(connection)), broker_(std::move(broker)) {}
std::expected<BrowserProgramJSONValue, Failure> PersistentTabChannel::extensionCall(
    std::string_view apiNamespace, std::string_view method, JsonArray arguments, Deadline deadline,
    std::string_view deadlineName, const std::function<void()>& onDispatched, Deadline now) const {
  auto timeout = remainingDeadlineMilliseconds(deadline, deadlineName, now);
  if (!timeout) return std::unexpected(std::move(timeout.error()));
  JsonObject request{{"namespace", std::string(apiNamespace)},
                     {"method", std::string(method)},
                     {"arguments", std::move(arguments)},
                     {"resultContract", "required"},
                     {"interruptMethods", JsonArray{}},
                     {"preserveConnectionOnResponseSilence", false},
                     {"timeoutMs", std::min(*timeout, kBrokerTimeoutMaximumMilliseconds)}};
  const BrowserConnectionBrokerTarget target{connection_->record().browserInstanceID,
                                             connection_->record().connectionID};
  return broker_->request("connection.call", target, std::move(request), onDispatched);
}

std::expected<BrowserProgramJSONValue, Failure> PersistentTabChannel::sendCommand(
    std::string_view method, const Json& parameters, Deadline deadline,
    const std::function<void()>& onDispatched) const {
  return extensionCall("debugger", "sendCommand",
                       JsonArray{JsonObject{{"tabId", target_.tabID}}, std::string(method), parameters}, deadline,
                       "debugger.sendCommand", onDispatched);
}

std::expected<bool, Failure> PersistentTabChannel::tabAnswers(Deadline deadline) const {
  auto tab = extensionCall("tabs", "get", JsonArray{target_.tabID}, deadline, "tabs.get");
  if (!tab) return std::unexpected(std::move(tab.error()));
  const Json* id = tab->ifObject() != nullptr ? tab->find("id") : nullptr;
  return id != nullptr && integerValue(*id) == target_.tabID;
}

std::expected<bool, Failure> PersistentTabChannel::tabIsListed(Deadline deadline) const {
  auto tabs = extensionCall("tabs", "query", JsonArray{JsonObject{}}, deadline, "tabs.query");
  if (!tabs) return std::unexpected(std::move(tabs.error()));
  const JsonArray* list = tabs->ifArray();
  if (list == nullptr) return false;
  return std::ranges::any_of(*list, [this](const Json& tab) {
    const Json* id = tab.find("id");
    return id != nullptr && integerValue(*id) == target_.tabID;
  });
}

std::expected<void, Failure> PersistentTabChannel::acquireLease(Deadline deadline) {
  auto acquired = connection_->acquireDebuggerLease(target_.tabID, deadline);
  if (!acquired) return acquired;
  leaseAcquired_ = true;
  return {};
}

std::expected<void, Failure> PersistentTabChannel::subscribe(const std::set<std::string, std::less<>>& eventMethods,
                                                             bool dialogInterruptionSource, Deadline deadline) {
  auto subscription =
      connection_->subscribeDebuggerEvents(target_.tabID, deadline, dialogInterruptionSource, eventMethods);
  if (!subscription) return std::unexpected(std::move(subscription.error()));
  subscriptionID_ = std::move(*subscription);
  return {};
}

std::expected<std::optional<CorvaneZurireviDebuggerLifecycleEvent>, Failure> PersistentTabChannel::dequeueEvent(
    const std::string& subscriptionID) const {
  constexpr std::string_view kOperation = "debugger.event.dequeue";
  auto result = broker_->request(
      kOperation,
      BrowserConnectionBrokerTarget{connection_->record().browserInstanceID, connection_->record().connectionID},
      {{"subscriptionId", subscriptionID}});
  if (!result) return std::unexpected(std::move(result.error()));
  auto event = decodeDebuggerLifecycleEvent(*result);
  if (event) return event;
  // The shared decoder names the waiting operation; this result came from the dequeue.
  return std::unexpected(brokerOperationResultInvalid(kOperation));
}

std::expected<bool, Failure> PersistentTabChannel::awaitActivity(Deadline until) const {
  auto polled = connection_->pollConnectionEvent(until);
  if (polled) return *polled;
  if (polled.error().kind() == Failure::Case::browserCommandDeadlineExceeded &&
      BrowserConnectionClock::now() >= until) {
    return false;
  }
  return std::unexpected(std::move(polled.error()));
}

std::expected<void, Failure> PersistentTabChannel::awaitEvents(Deadline deadline) const {
  auto activity = awaitActivity(std::min(BrowserConnectionClock::now() + kWaiterPollWait, deadline));
  if (!activity) return std::unexpected(std::move(activity.error()));
  return {};
}

std::expected<void, Failure> PersistentTabChannel::drainUntilQuiet(
    const std::function<std::expected<void, Failure>()>& drain, const Failure& thrownFailure) const {
  try {
    while (true) {
      if (auto drained = drain(); !drained) return drained;
      auto activity = awaitActivity(BrowserConnectionClock::now() + kRefreshPollWait);
      if (!activity) return std::unexpected(std::move(activity.error()));
      if (!*activity) return {};
    }
  } catch (const std::exception&) {
    return std::unexpected(thrownFailure);
  }
}

std::vector<Failure> PersistentTabChannel::release(bool discardGoneTab, const CleanupEvidence& evidence) {
  std::vector<Failure> failures;
  if (subscriptionID_) {
    const std::string subscription = *std::exchange(subscriptionID_, std::nullopt);
    const auto deadline = BrowserConnectionClock::now() + kCleanupTime;
    runCleanupStep(failures, "debuggerEventUnsubscribe", evidence.unsubscribe,
                   [&] { return connection_->unsubscribeDebuggerEvents(subscription, deadline); });
  }
  if (std::exchange(leaseAcquired_, false)) {
    const auto deadline = BrowserConnectionClock::now() + kCleanupTime;
    runCleanupStep(failures, "debuggerDetach", evidence.release, [&]() -> std::expected<void, Failure> {
      if (!discardGoneTab) return connection_->releaseDebuggerLease(target_.tabID, deadline);
      auto discarded = connection_->discardGoneTabLease(target_.tabID);
      // Another holder in this process said the tab is gone first, which dropped every lease on it.
      if (!discarded && isLeaseNoLongerHeld(discarded.error())) return {};
      return discarded;
    });
  }
  return failures;
}

std::expected<void, Failure> PersistentTabChannel::startOrRelease(
    const std::function<std::expected<void, Failure>()>& start, const Failure& thrownFailure, std::string_view stage,
    const CleanupEvidence& evidence) {
  std::optional<Failure> primary;
  try {
    if (auto started = start(); !started) primary = std::move(started.error());
  } catch (const std::exception&) {
    primary = thrownFailure;
  }
  if (!primary) return {};
  return std::unexpected(withCleanupFailures(std::move(*primary), stage, release(false, evidence)));
}

bool isObservationInterruption(const BrowserProgramFailure& failure) {
  return failure.innermostFailure().kind() == Failure::Case::browserCommandInterrupted;
}

std::string joinedFailureCodes(const std::vector<BrowserProgramFailure>& failures) {
  std::string joined;
  for (const auto& failure : failures) {
    if (!joined.empty()) joined += "; ";
    joined += failure.code();
  }
  return joined;
}

BrowserProgramFailure withCleanupFailures(BrowserProgramFailure primary, std::string_view stage,
                                          const std::vector<BrowserProgramFailure>& cleanupFailures) {
  for (const auto& cleanup : cleanupFailures) {
    primary = Failure::withCleanupFailure(std::move(primary), std::string(stage), cleanup);
  }
  return primary;
}

bool cleanupLeavesTabUnknown(const std::vector<BrowserProgramFailure>& failures) {
  return !failures.empty() && std::ranges::none_of(failures, [](const Failure& failure) {
    return failure.isConnectionBrokerFailure() || failure.innermostFailure().kind() == Failure::Case::programCancelled;
  });
}

std::optional<BrowserProgramFailure> stoppedObservationFailure(CorvaneZurireviBrowserConnection& connection,
                                                               std::string_view stage,
                                                               const std::vector<BrowserProgramFailure>& failures) {
  if (failures.empty()) return std::nullopt;
  const std::vector<Failure> later(failures.begin() + 1, failures.end());
  Failure combined = withCleanupFailures(failures.front(), stage, later);
  if (cleanupLeavesTabUnknown(failures)) connection.invalidate();
  return combined;
}

}  // namespace browser_provider
