#include "browser_provider/transport/broker_protocol/broker_operation_arguments.hpp"

#include "browser_provider/values/identifier/bounded_identifier.hpp"

namespace browser_provider {

namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Decoded = std::expected<BrokerOperationArguments, BrowserProgramFailure>;

std::unexpected<BrowserProgramFailure> refused(std::string_view text) {
  return std::unexpected(brokerProtocolViolation(text));
}

std::unexpected<BrowserProgramFailure> notHeld(std::string_view method, std::string_view evidence) {
  return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid(std::string(method), std::string(evidence)));
}

constexpr std::string_view kLeaseNotActive = "broker-client-lease-not-active";

bool hasExactlyKeys(const JsonObject& object, std::initializer_list<std::string_view> keys) {
  if (object.size() != keys.size()) return false;
  for (const auto key : keys) {
    if (!object.contains(key)) return false;
  }
  return true;
}

bool flagOrFalse(const JsonObject& arguments, std::string_view key) {
  const Json* value = foundation::findMember(arguments, key);
  return value != nullptr && value->ifBool() != nullptr && *value->ifBool();
}

// The subscription id of a request on one of the client's subscriptions, owned as `owns` says.
template <class Owns>
std::expected<std::string, BrowserProgramFailure> ownedSubscription(const JsonObject& arguments, Owns owns) {
  const Json* value = foundation::findMember(arguments, "subscriptionId");
  const std::string* id = value != nullptr ? boundedIdentifierText(*value) : nullptr;
  if (id == nullptr || !owns(*id)) return notHeld("broker.subscription", "subscription-not-owned");
  return *id;
}

// The first argument of a debugger call, when it is an object.
const JsonObject* debuggerTargetObject(const JsonArray& arguments) {
  return arguments.empty() ? nullptr : arguments.front().ifObject();
}

Decoded decodeConnectionCall(const JsonObject& arguments, const BrokerClientHoldings& holdings) {
  const Json* apiNamespace = foundation::findMember(arguments, "namespace");
  const Json* method = foundation::findMember(arguments, "method");
  const Json* callArguments = foundation::findMember(arguments, "arguments");
  const std::string* namespaceText = apiNamespace != nullptr ? boundedIdentifierText(*apiNamespace) : nullptr;
  const std::string* methodText = method != nullptr ? boundedIdentifierText(*method) : nullptr;
  const std::string* contract = foundation::findString(arguments, "resultContract");
  if (namespaceText == nullptr || methodText == nullptr || callArguments == nullptr ||
      callArguments->ifArray() == nullptr || contract == nullptr) {
    return refused(broker_refusal::connectionCallInvalid);
  }
  ConnectionCallArguments call;
  call.apiNamespace = *namespaceText;
  call.method = *methodText;
  call.arguments = *callArguments->ifArray();
  // A command to a flat child session needs the client's own lease on the tab; one to the tab's root
  // session goes on without.
  if (const JsonObject* target = call.isDebuggerSendCommand() ? debuggerTargetObject(call.arguments) : nullptr;
      target != nullptr && target->contains("sessionId")) {
    const Json* tab = foundation::findMember(*target, "tabId");
    const auto tabID = tab != nullptr ? integerValue(*tab) : std::nullopt;
    if (!tabID || !holdings.holdsDebuggerLease(*tabID)) return notHeld("debugger.sendCommand", kLeaseNotActive);
  }
  if (*contract == "required") {
    call.resultContract = BrokerResultContract::required;
  } else if (*contract == "void") {
    call.resultContract = BrokerResultContract::voidResult;
  } else {
    return refused(broker_refusal::resultContractInvalid);
  }
  auto interruptMethods = decodeBrokerStringSet(arguments, "interruptMethods");
  if (!interruptMethods) return std::unexpected(std::move(interruptMethods).error());
  call.interruptMethods = std::move(*interruptMethods).value_or(BrokerStringSet{});
  if (arguments.contains("interruptTabId")) {
    auto tab = decodeBrokerPositiveInteger(arguments, "interruptTabId");
    if (!tab) return std::unexpected(std::move(tab).error());
    call.interruptTabID = *tab;
  } else if (const JsonObject* target = call.isDebuggerSendCommand() ? debuggerTargetObject(call.arguments) : nullptr) {
    // A tab id below 1 names no tab; the flat-session authorization refuses that target.
    const Json* tab = foundation::findMember(*target, "tabId");
    const auto tabID = tab != nullptr ? integerValue(*tab) : std::nullopt;
    if (tabID && *tabID >= 1) call.interruptTabID = *tabID;
  }
  auto timeout = decodeBrokerTimeout(arguments);
  if (!timeout) return std::unexpected(std::move(timeout).error());
  call.timeout = *timeout;
  call.preserveConnectionOnResponseSilence = flagOrFalse(arguments, "preserveConnectionOnResponseSilence");
  if (call.isDebuggerSendCommand() && call.arguments.empty()) return notHeld("debugger.sendCommand", "target-missing");
  return call;
}

Decoded decodeClipboardBinding(const JsonObject& arguments, bool registering) {
  const Json* name = foundation::findMember(arguments, "bindingName");
  const std::string* bindingName = name != nullptr ? boundedIdentifierText(*name) : nullptr;
  const bool keysMatch = registering ? hasExactlyKeys(arguments, {"bindingName", "executionContextId", "tabId"})
                                     : hasExactlyKeys(arguments, {"bindingName", "tabId"});
  if (!keysMatch || bindingName == nullptr) return refused(broker_refusal::clipboardBindingFieldsInvalid);
  auto tab = decodeBrokerPositiveInteger(arguments, "tabId");
  if (!tab) return std::unexpected(std::move(tab).error());
  if (!registering) return ClipboardBindingArguments{*bindingName, *tab, std::nullopt};
  auto context = decodeBrokerPositiveInteger(arguments, "executionContextId");
  if (!context) return std::unexpected(std::move(context).error());
  return ClipboardBindingArguments{*bindingName, *tab, *context};
}

Decoded decodeDebuggerSubscribe(const JsonObject& arguments) {
  auto tab = decodeBrokerPositiveInteger(arguments, "tabId");
  if (!tab) return std::unexpected(std::move(tab).error());
  auto methods = decodeBrokerStringSet(arguments, "eventMethods");
  if (!methods) return std::unexpected(std::move(methods).error());
  auto timeout = decodeRequiredBrokerTimeout(arguments);
  if (!timeout) return std::unexpected(std::move(timeout).error());
  return DebuggerSubscribeArguments{*tab, std::move(*methods), flagOrFalse(arguments, "dialogInterruptionSource"),
                                    *timeout};
}

// An operation on one of the client's subscriptions, with or without a required time-out.
template <class Owns>
Decoded decodeSubscriptionOperation(const JsonObject& arguments, Owns owns, bool timeoutRequired) {
  auto id = ownedSubscription(arguments, owns);
  if (!id) return std::unexpected(std::move(id).error());
  if (!timeoutRequired) return BrokerSubscriptionArguments{std::move(*id), std::nullopt};
  auto timeout = decodeRequiredBrokerTimeout(arguments);
  if (!timeout) return std::unexpected(std::move(timeout).error());
  return BrokerSubscriptionArguments{std::move(*id), *timeout};
}

Decoded decodeDialogClosedCapture(const JsonObject& arguments, const BrokerClientHoldings& holdings) {
  auto id = ownedSubscription(arguments, [&](std::string_view s) { return holdings.ownsDebuggerSubscription(s); });
  if (!id) return std::unexpected(std::move(id).error());
  const Json* enabled = foundation::findMember(arguments, "enabled");
  if (enabled == nullptr || enabled->ifBool() == nullptr) return refused(broker_refusal::dialogCaptureFlagInvalid);
  return DialogClosedCaptureArguments{std::move(*id), *enabled->ifBool()};
}

// An operation on one tab: the lease the client must hold on it (the method its refusal names, if
// any), then the time-out where one is required.
Decoded decodeTabOperation(const JsonObject& arguments, const BrokerClientHoldings& holdings,
                           std::optional<std::string_view> leaseMethod, bool timeoutRequired) {
  auto tab = decodeBrokerPositiveInteger(arguments, "tabId");
  if (!tab) return std::unexpected(std::move(tab).error());
  if (leaseMethod && !holdings.holdsDebuggerLease(*tab)) return notHeld(*leaseMethod, kLeaseNotActive);
  if (!timeoutRequired) return BrokerTabArguments{*tab, std::nullopt};
  auto timeout = decodeRequiredBrokerTimeout(arguments);
  if (!timeout) return std::unexpected(std::move(timeout).error());
  return BrokerTabArguments{*tab, *timeout};
}

Decoded decodeDownloadsSubscribe(const JsonObject& arguments) {
  const std::string* name = foundation::findString(arguments, "event");
  const auto event = name != nullptr ? foundation::caseFromName<BrokerDownloadEvent>(*name) : std::nullopt;
  if (!event) return refused(broker_refusal::downloadEventInvalid);
  auto timeout = decodeRequiredBrokerTimeout(arguments);
  if (!timeout) return std::unexpected(std::move(timeout).error());
  return DownloadsSubscribeArguments{*event, *timeout};
}

}  // namespace

std::string_view wireForm(BrokerResultContract contract) {
  return contract == BrokerResultContract::required ? "required" : "void";
}

const Json* ConnectionCallArguments::debuggerTarget() const {
  return isDebuggerSendCommand() && !arguments.empty() ? &arguments.front() : nullptr;
}

std::expected<BrokerOperationArguments, BrowserProgramFailure> decodeBrokerOperationArguments(
    BrokerOperation operation, const JsonObject& arguments, const BrokerClientHoldings& holdings) {
  const auto debuggerOwned = [&](std::string_view id) { return holdings.ownsDebuggerSubscription(id); };
  const auto downloadOwned = [&](std::string_view id) { return holdings.ownsDownloadSubscription(id); };
  switch (operation) {
    case BrokerOperation::connectionsList:
    case BrokerOperation::connectionStatus:
    case BrokerOperation::connectionInvalidate:
      return NoBrokerArguments{};
    case BrokerOperation::connectionRecord:
    case BrokerOperation::connectionRevalidate:
      if (!arguments.empty()) return std::unexpected(BrowserProgramFailure::invalidArguments());
      return NoBrokerArguments{};
    case BrokerOperation::connectionCall:
      return decodeConnectionCall(arguments, holdings);
    case BrokerOperation::connectionEventPoll: {
      auto timeout = decodeRequiredBrokerTimeout(arguments);
      if (!timeout) return std::unexpected(std::move(timeout).error());
      return BrokerTimeoutArguments{*timeout};
    }
    case BrokerOperation::clipboardRead:
      if (!arguments.empty()) return refused(broker_refusal::clipboardReadFieldsInvalid);
      return NoBrokerArguments{};
    case BrokerOperation::clipboardWrite:
      if (!hasExactlyKeys(arguments, {"items"})) return refused(broker_refusal::clipboardWriteFieldsInvalid);
      return ClipboardWriteArguments{arguments.at("items")};
    case BrokerOperation::clipboardRegister:
      return decodeClipboardBinding(arguments, true);
    case BrokerOperation::clipboardUnregister:
      return decodeClipboardBinding(arguments, false);
    case BrokerOperation::debuggerSubscribe:
      return decodeDebuggerSubscribe(arguments);
    case BrokerOperation::debuggerUnsubscribe:
    case BrokerOperation::debuggerEventWait:
      return decodeSubscriptionOperation(arguments, debuggerOwned, true);
    case BrokerOperation::debuggerEventDequeue:
      return decodeSubscriptionOperation(arguments, debuggerOwned, false);
    case BrokerOperation::debuggerDialogClosedCaptureSet:
      return decodeDialogClosedCapture(arguments, holdings);
    case BrokerOperation::debuggerFlatSessionsPrepare:
      return decodeTabOperation(arguments, holdings, "debugger.flatSessions.prepare", true);
    case BrokerOperation::debuggerFlatSessionsSnapshot:
      return decodeTabOperation(arguments, holdings, "debugger.flatSessions.snapshot", false);
    case BrokerOperation::debuggerLeaseAcquire:
      return decodeTabOperation(arguments, holdings, std::nullopt, true);
    case BrokerOperation::debuggerLeaseRelease:
      return decodeTabOperation(arguments, holdings, "debugger.detach", true);
    case BrokerOperation::debuggerLeaseDiscardGoneTab:
      // Forgetting a tab drops every client's leases on it and its root attachment: only a client that
      // holds a lease there may say the tab is gone, or any client could strip a live tab of its owners.
      return decodeTabOperation(arguments, holdings, "debugger.lease.discardGoneTab", false);
    case BrokerOperation::downloadsSubscribe:
      return decodeDownloadsSubscribe(arguments);
    case BrokerOperation::downloadsUnsubscribe:
      return decodeSubscriptionOperation(arguments, downloadOwned, true);
    case BrokerOperation::downloadsEventDequeue:
      return decodeSubscriptionOperation(arguments, downloadOwned, false);
  }
  return std::unexpected(BrowserProgramFailure::browserMethodUnavailable(std::string(brokerOperationName(operation))));
}

namespace {

struct ArgumentsWriter {
  JsonObject operator()(const NoBrokerArguments&) const { return {}; }
  JsonObject operator()(const BrokerTimeoutArguments& a) const { return {{"timeoutMs", brokerTimeoutJSON(a.timeout)}}; }
  JsonObject operator()(const ConnectionCallArguments& a) const {
    JsonObject object{{"namespace", a.apiNamespace},
                      {"method", a.method},
                      {"arguments", a.arguments},
                      {"resultContract", std::string(wireForm(a.resultContract))},
                      {"interruptMethods", brokerStringSetJSON(a.interruptMethods)},
                      {"preserveConnectionOnResponseSilence", a.preserveConnectionOnResponseSilence}};
    if (a.interruptTabID) object.emplace("interruptTabId", *a.interruptTabID);
    withTimeout(object, a.timeout);
    return object;
  }
  JsonObject operator()(const ClipboardWriteArguments& a) const { return {{"items", a.items}}; }
  JsonObject operator()(const ClipboardBindingArguments& a) const {
    JsonObject object{{"bindingName", a.bindingName}, {"tabId", a.tabID}};
    if (a.contextID) object.emplace("executionContextId", *a.contextID);
    return object;
  }
  JsonObject operator()(const DebuggerSubscribeArguments& a) const {
    JsonObject object{{"tabId", a.tabID},
                      {"dialogInterruptionSource", a.dialogInterruptionSource},
                      {"timeoutMs", brokerTimeoutJSON(a.timeout)}};
    if (a.eventMethods) object.emplace("eventMethods", brokerStringSetJSON(*a.eventMethods));
    return object;
  }
  JsonObject operator()(const BrokerSubscriptionArguments& a) const {
    JsonObject object{{"subscriptionId", a.subscriptionID}};
    withTimeout(object, a.timeout);
    return object;
  }
  JsonObject operator()(const DialogClosedCaptureArguments& a) const {
    return {{"subscriptionId", a.subscriptionID}, {"enabled", a.enabled}};
  }
  JsonObject operator()(const BrokerTabArguments& a) const {
    JsonObject object{{"tabId", a.tabID}};
    withTimeout(object, a.timeout);
    return object;
  }
  JsonObject operator()(const DownloadsSubscribeArguments& a) const {
    return {{"event", std::string(foundation::caseName(a.event))}, {"timeoutMs", brokerTimeoutJSON(a.timeout)}};
  }
  static void withTimeout(JsonObject& object, const std::optional<std::chrono::milliseconds>& timeout) {
    if (timeout) object.emplace("timeoutMs", brokerTimeoutJSON(*timeout));
  }
};

}  // namespace

JsonObject brokerArgumentsJSON(const BrokerOperationArguments& arguments) {
  return std::visit(ArgumentsWriter{}, arguments);
}

}  // namespace browser_provider
