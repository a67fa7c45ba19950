#include "browser_provider/transport/host_connection/host_event_subscriptions.hpp"

#include <algorithm>

#include "browser_provider/values/identifier/bounded_identifier.hpp"

namespace browser_provider {
namespace {

constexpr std::string_view kDialogClosedMethod = "Page.javascriptDialogClosed";

std::unexpected<HostEventRefusal> shapeViolation(std::string_view operation) {
  return std::unexpected(HostEventRefusal{
      BrowserProgramFailure::zurireviResponseInvalid(std::string(operation), "event-shape-invalid"), true});
}

std::optional<std::int64_t> positiveTab(const foundation::Json* value) {
  if (value == nullptr) return std::nullopt;
  const auto tab = integerValue(*value);
  if (!tab || *tab < 1) return std::nullopt;
  return tab;
}

bool isConsoleSubscription(const CorvaneZurireviDebuggerEventSubscription& subscription) {
  static const DebuggerEventMethods console{"Runtime.consoleAPICalled", "Runtime.exceptionThrown"};
  return subscription.eventMethods == console;
}

// The subscription an event names, of the kind the event says.
template <class Subscriptions>
auto* namedSubscription(Subscriptions& subscriptions, const foundation::JsonObject& message) {
  const auto found = message.find("subscriptionId");
  decltype(&subscriptions.begin()->second) none = nullptr;
  if (found == message.end() || found->second.ifString() == nullptr) return none;
  const auto subscription = subscriptions.find(*found->second.ifString());
  return subscription == subscriptions.end() ? none : &subscription->second;
}

const foundation::JsonArray* argumentsOfLength(const foundation::JsonObject& message, std::size_t length) {
  const auto found = message.find("args");
  if (found == message.end() || found->second.ifArray() == nullptr) return nullptr;
  return found->second.ifArray()->size() == length ? found->second.ifArray() : nullptr;
}

std::string_view stringMember(const foundation::JsonObject& message, std::string_view name) {
  const auto found = message.find(name);
  if (found == message.end() || found->second.ifString() == nullptr) return {};
  return *found->second.ifString();
}

}  // namespace

std::expected<DebuggerEventMethods, BrowserProgramFailure> debuggerEventMethodSet(
    const std::optional<DebuggerEventMethods>& requested) {
  if (!requested) return defaultLifecycleEventMethods();
  const bool valid = !requested->empty() && std::ranges::all_of(*requested, [](const std::string& method) {
    return isBoundedIdentifier(method);
  });
  if (!valid) return std::unexpected(BrowserProgramFailure::workerProtocolViolation("debugger event method set invalid"));
  return *requested;
}

bool HostEventSubscriptions::recordDebugger(std::string subscriptionID,
                                            CorvaneZurireviDebuggerEventSubscription subscription) {
  return debugger_.try_emplace(std::move(subscriptionID), std::move(subscription)).second;
}

bool HostEventSubscriptions::recordDownload(std::string subscriptionID, CorvaneZurireviDownloadEventName event) {
  return downloads_.try_emplace(std::move(subscriptionID), CorvaneZurireviDownloadEventSubscription{event, {}}).second;
}

bool HostEventSubscriptions::removeDebugger(std::string_view subscriptionID) {
  const auto found = debugger_.find(subscriptionID);
  if (found == debugger_.end()) return false;
  debugger_.erase(found);
  return true;
}

bool HostEventSubscriptions::removeDownload(std::string_view subscriptionID) {
  const auto found = downloads_.find(subscriptionID);
  if (found == downloads_.end()) return false;
  downloads_.erase(found);
  return true;
}

void HostEventSubscriptions::reset() {
  debugger_.clear();
  downloads_.clear();
  unansweredSubscribes_.clear();
  orphans_.clear();
}

void HostEventSubscriptions::noteUnansweredSubscribe(std::string requestID) {
  if (unansweredSubscribes_.size() >= kMaximumOrphanedSubscriptions) unansweredSubscribes_.erase(unansweredSubscribes_.begin());
  unansweredSubscribes_.insert(std::move(requestID));
}

void HostEventSubscriptions::noteLateSubscribeAnswer(const foundation::JsonObject& message) {
  if (unansweredSubscribes_.empty() || stringMember(message, "kind") != "api:subscribed") return;
  const auto request = unansweredSubscribes_.find(stringMember(message, "requestId"));
  const auto subscription = stringMember(message, "subscriptionId");
  if (request == unansweredSubscribes_.end() || subscription.empty()) return;
  unansweredSubscribes_.erase(request);
  if (orphans_.size() >= kMaximumOrphanedSubscriptions) orphans_.erase(orphans_.begin());
  orphans_.emplace(subscription);
}

bool HostEventSubscriptions::isOrphan(const foundation::JsonObject& message) const {
  return !orphans_.empty() && orphans_.contains(stringMember(message, "subscriptionId"));
}

const CorvaneZurireviDebuggerEventSubscription* HostEventSubscriptions::debugger(std::string_view subscriptionID) const {
  const auto found = debugger_.find(subscriptionID);
  return found == debugger_.end() ? nullptr : &found->second;
}

CorvaneZurireviDebuggerEventSubscription* HostEventSubscriptions::debugger(std::string_view subscriptionID) {
  const auto found = debugger_.find(subscriptionID);
  return found == debugger_.end() ? nullptr : &found->second;
}

const CorvaneZurireviDownloadEventSubscription* HostEventSubscriptions::download(std::string_view subscriptionID) const {
  const auto found = downloads_.find(subscriptionID);
  return found == downloads_.end() ? nullptr : &found->second;
}

std::expected<void, BrowserProgramFailure> HostEventSubscriptions::setDialogUserInputCapture(
    std::string_view subscriptionID, bool capture) {
  auto* subscription = debugger(subscriptionID);
  if (subscription == nullptr) {
    return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid("debugger.onEvent.dialog-user-input-capture",
                                                                          "subscription-not-active"));
  }
  subscription->captureDialogClosedUserInput = capture;
  if (capture) return {};
  for (auto& event : subscription->bufferedEvents) {
    if (event.method != kDialogClosedMethod) continue;
    event.parameters["userInput"] = "";
    if (event.sourceSessionID) event.hasChildSession = true;
  }
  return {};
}

std::expected<void, HostEventRefusal> HostEventSubscriptions::routeDebuggerEvent(
    const foundation::JsonObject& message, DebuggerFlatSessionRegistry& registry) {
  const auto event = stringMember(message, "event");
  const auto operation = event == "onDetach" ? "debugger.onDetach" : "debugger.onEvent";
  if (event != "onDetach" && event != "onEvent") return shapeViolation(operation);
  auto* subscription = namedSubscription(debugger_, message);
  if (subscription == nullptr && isOrphan(message)) return {};
  if (subscription == nullptr || subscription->eventName != event) return shapeViolation(operation);
  return event == "onDetach" ? routeDetach(message, *subscription, registry)
                             : routeOnEvent(message, *subscription, registry);
}

std::expected<void, HostEventRefusal> HostEventSubscriptions::routeDetach(
    const foundation::JsonObject& message, CorvaneZurireviDebuggerEventSubscription& subscription,
    DebuggerFlatSessionRegistry& registry) {
  const auto* arguments = argumentsOfLength(message, 2);
  if (arguments == nullptr) return shapeViolation("debugger.onDetach");
  const auto* source = (*arguments)[0].ifObject();
  const auto* reason = boundedIdentifierText((*arguments)[1]);
  const auto tab = source != nullptr && source->size() == 1 ? positiveTab((*arguments)[0].find("tabId")) : std::nullopt;
  if (!tab || reason == nullptr) return shapeViolation("debugger.onDetach");
  if (*tab != subscription.tabID) return {};
  registry.recordRootDetachment(*tab, *reason);
  subscription.bufferedEvents.assign(
      1, CorvaneZurireviDebuggerLifecycleEvent{"Debugger.detached", {{"reason", *reason}}, false, std::nullopt});
  return {};
}

std::expected<void, HostEventRefusal> HostEventSubscriptions::routeOnEvent(
    const foundation::JsonObject& message, CorvaneZurireviDebuggerEventSubscription& subscription,
    DebuggerFlatSessionRegistry& registry) {
  const auto* arguments = argumentsOfLength(message, 3);
  if (arguments == nullptr) return shapeViolation("debugger.onEvent");
  const auto* source = (*arguments)[0].ifObject();
  const auto* method = boundedIdentifierText((*arguments)[1]);
  const auto* parameters = (*arguments)[2].ifObject();
  const auto tab = source != nullptr ? positiveTab((*arguments)[0].find("tabId")) : std::nullopt;
  if (!tab || method == nullptr || parameters == nullptr) return shapeViolation("debugger.onEvent");
  auto session = decodeDebuggerSourceSessionID((*arguments)[0].find("sessionId"), "debugger.onEvent");
  if (!session) return std::unexpected(HostEventRefusal{std::move(session.error()), true});
  if (*tab != subscription.tabID) return {};
  if (auto applied = registry.handleTargetEvent(*tab, *session, *method, *parameters); !applied) {
    return std::unexpected(HostEventRefusal{std::move(applied.error()), false});
  }
  if (!subscription.eventMethods.contains(*method)) return {};
  auto& buffer = subscription.bufferedEvents;
  if (isConsoleSubscription(subscription)) {
    while (buffer.size() >= kMaximumBufferedConsoleEvents) buffer.pop_front();
  } else if (buffer.size() >= kMaximumBufferedDebuggerEvents) {
    return {};
  }
  auto bufferedParameters = *parameters;
  if (*method == kDialogClosedMethod && !subscription.captureDialogClosedUserInput) {
    bufferedParameters["userInput"] = "";
  }
  const bool child = source->contains("sessionId") || source->contains("targetId");
  buffer.push_back({*method, std::move(bufferedParameters), child, *session});
  return {};
}

std::expected<void, HostEventRefusal> HostEventSubscriptions::routeDownloadsEvent(const foundation::JsonObject& message) {
  const auto event = stringMember(message, "event");
  auto* subscription = namedSubscription(downloads_, message);
  if (subscription == nullptr && isOrphan(message)) return {};
  const auto* arguments = argumentsOfLength(message, 1);
  if (subscription == nullptr || wireName(subscription->event) != event || arguments == nullptr ||
      (*arguments)[0].ifObject() == nullptr) {
    return shapeViolation("downloads.event");
  }
  if (subscription->bufferedEvents.size() >= kMaximumBufferedDownloadEvents) return {};
  subscription->bufferedEvents.push_back({subscription->event, *(*arguments)[0].ifObject()});
  return {};
}

std::expected<std::optional<CorvaneZurireviDebuggerLifecycleEvent>, BrowserProgramFailure>
HostEventSubscriptions::dequeueDebugger(std::string_view subscriptionID, std::string_view operation) {
  auto* subscription = debugger(subscriptionID);
  if (subscription == nullptr) {
    return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid(std::string(operation), "subscription-not-active"));
  }
  if (subscription->bufferedEvents.empty()) return std::nullopt;
  auto event = std::move(subscription->bufferedEvents.front());
  subscription->bufferedEvents.pop_front();
  return event;
}

std::expected<std::optional<CorvaneZurireviDownloadEvent>, BrowserProgramFailure>
HostEventSubscriptions::dequeueDownload(std::string_view subscriptionID) {
  const auto found = downloads_.find(subscriptionID);
  if (found == downloads_.end()) {
    return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid("downloads.event.dequeue", "subscription-not-active"));
  }
  auto& buffer = found->second.bufferedEvents;
  if (buffer.empty()) return std::nullopt;
  auto event = std::move(buffer.front());
  buffer.pop_front();
  return event;
}

}  // namespace browser_provider
