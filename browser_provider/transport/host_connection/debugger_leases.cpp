// Debugger leases on tabs (attach with focus emulation, counted, detached with the last) and the
// preparation of a tab's flat sessions.
#include <limits>

#include "browser_provider/transport/host_connection/native_host_connection.hpp"

namespace browser_provider {
namespace {

constexpr auto kFocusCleanupWait = std::chrono::seconds(10);
constexpr auto kCleanupWait = std::chrono::seconds(2);

foundation::JsonObject tabTarget(std::int64_t tabID) { return {{"tabId", tabID}}; }

// {"reason", "details"} of a failure, as a cleanup failure reports both sides.
BrowserProgramJSONValue failureSide(const BrowserProgramFailure& failure) {
  return foundation::Json(foundation::JsonObject{{"reason", failure.code()}, {"details", failure.detailsJSON()}});
}

bool isFlatSessionCapability(const foundation::Json& result) {
  const auto* object = result.ifObject();
  return object != nullptr && object->size() == 2 && result.findString("flatSessionRouting") != nullptr &&
         *result.findString("flatSessionRouting") == "flat-session-v1" && result.find("maximumSessionIdBytes") != nullptr &&
         result.find("maximumSessionIdBytes")->ifInteger() != nullptr &&
         *result.find("maximumSessionIdBytes")->ifInteger() == 1024;
}

const DebuggerEventMethods& flatSessionEventMethods() {
  static const DebuggerEventMethods methods{
      "Target.attachedToTarget",          "Target.detachedFromTarget",         "Page.frameAttached",
      "Page.frameDetached",               "Page.frameNavigated",               "Runtime.executionContextCreated",
      "Runtime.executionContextDestroyed", "Runtime.executionContextsCleared"};
  return methods;
}

}  // namespace

std::int64_t CorvaneZurireviNativeHostConnection::debuggerLeaseCount(std::int64_t tabID) const {
  const std::lock_guard guard(connectionLock_);
  const auto found = debuggerLeaseCounts_.find(tabID);
  return found == debuggerLeaseCounts_.end() ? 0 : found->second;
}

HostConnectionStep CorvaneZurireviNativeHostConnection::acquireDebuggerLease(std::int64_t tabID,
                                                                             const HostLinkDeadline& deadline) {
  const std::lock_guard guard(connectionLock_);
  if (tabID < 1) return std::unexpected(BrowserProgramFailure::workerProtocolViolation("debugger lease tab id invalid"));
  if (const auto held = debuggerLeaseCounts_.find(tabID); held != debuggerLeaseCounts_.end()) {
    if (!flatSessionRegistry_.hasRoot(tabID)) {
      return std::unexpected(BrowserProgramFailure::zurireviAPIError(
          "NOT_ATTACHED", "root debugger attachment ended; existing leases are stale"));
    }
    constexpr auto largest = std::numeric_limits<std::int64_t>::max();
    if (held->second == largest) {
      return std::unexpected(BrowserProgramFailure::resourceLimit(BrowserProgramResource::debuggerLeases, largest));
    }
    ++held->second;
    return {};
  }
  auto attached = callDebugger("attach", {tabTarget(tabID), "1.3"}, deadline, ZurireviResultContract::voidResult);
  if (!attached) return std::unexpected(std::move(attached).error());
  auto focused = callDebugger("sendCommand",
                              {tabTarget(tabID), "Emulation.setFocusEmulationEnabled",
                               foundation::JsonObject{{"enabled", true}}},
                              deadline, ZurireviResultContract::value);
  if (focused && focused->ifObject() != nullptr && focused->ifObject()->empty()) {
    debuggerLeaseCounts_[tabID] = 1;
    flatSessionRegistry_.recordRootAttachment(tabID);
    return {};
  }
  const auto primary = focused ? BrowserProgramFailure::zurireviResponseInvalid(
                                     "Emulation.setFocusEmulationEnabled", "focus-emulation-response-not-empty-object")
                               : focused.error();
  auto detached = callDebugger("detach", {tabTarget(tabID)}, HostLinkClock::now() + kFocusCleanupWait,
                               ZurireviResultContract::voidResult);
  if (detached) return std::unexpected(primary);
  closeSocket();
  return std::unexpected(
      BrowserProgramFailure::debuggerPreparationCleanupFailed(failureSide(primary), failureSide(detached.error())));
}

HostConnectionStep CorvaneZurireviNativeHostConnection::releaseDebuggerLease(std::int64_t tabID,
                                                                             const HostLinkDeadline& deadline) {
  const std::lock_guard guard(connectionLock_);
  const auto held = debuggerLeaseCounts_.find(tabID);
  if (held == debuggerLeaseCounts_.end() || held->second < 1) {
    return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid("debugger.detach", "debugger-lease-not-active"));
  }
  if (held->second > 1) {
    --held->second;
    return {};
  }
  // The debugger already left the tab (the user cancelled it, the tab crashed): nothing is attached, and a
  // refused detach must not leave the tab's lease stuck for ever.
  if (flatSessionRegistry_.hasRoot(tabID)) {
    auto detached = callDebugger("detach", {tabTarget(tabID)}, deadline, ZurireviResultContract::voidResult);
    if (!detached) return std::unexpected(std::move(detached).error());
  }
  debuggerLeaseCounts_.erase(tabID);
  flatSessionRegistry_.forgetRoot(tabID);
  return unsubscribeFlatSessionDetach(tabID, deadline);
}

HostConnectionStep CorvaneZurireviNativeHostConnection::discardGoneTabLease(std::int64_t tabID) {
  const std::lock_guard guard(connectionLock_);
  if (tabID < 1) return std::unexpected(BrowserProgramFailure::workerProtocolViolation("gone debugger lease tab id invalid"));
  debuggerLeaseCounts_.erase(tabID);
  flatSessionRegistry_.forgetRoot(tabID);
  return unsubscribeFlatSessionDetach(tabID, HostLinkClock::now() + kCleanupWait);
}

HostConnectionStep CorvaneZurireviNativeHostConnection::unsubscribeFlatSessionDetach(std::int64_t tabID,
                                                                                     const HostLinkDeadline& deadline) {
  const auto detach = flatSessionDetachSubscriptions_.find(tabID);
  if (detach == flatSessionDetachSubscriptions_.end()) return {};
  if (auto unsubscribed = unsubscribeDebuggerEvents(detach->second, deadline); !unsubscribed) {
    closeSocket();
    return std::unexpected(std::move(unsubscribed).error());
  }
  flatSessionDetachSubscriptions_.erase(tabID);
  return {};
}

std::expected<std::string, BrowserProgramFailure> CorvaneZurireviNativeHostConnection::prepareFlatSessionRouting(
    std::int64_t tabID, const HostLinkDeadline& deadline) {
  const std::lock_guard guard(connectionLock_);
  if (!debuggerLeaseCounts_.contains(tabID) || !flatSessionRegistry_.hasRoot(tabID)) {
    return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid("debugger.getCapabilities", "root-lease-required"));
  }
  auto capabilities = callDebugger("getCapabilities", {}, deadline, ZurireviResultContract::value);
  if (!capabilities) {
    const auto& failure = capabilities.error();
    if (failure.kind() == BrowserProgramFailure::Case::zurireviAPIError &&
        failure.payloadAs<ZurireviErrorPayload>().code == "METHOD_NOT_FOUND") {
      return std::unexpected(
          BrowserProgramFailure::zurireviResponseInvalid("debugger.getCapabilities", "flat-session-routing-unsupported"));
    }
    return std::unexpected(failure);
  }
  if (!isFlatSessionCapability(*capabilities)) {
    return std::unexpected(
        BrowserProgramFailure::zurireviResponseInvalid("debugger.getCapabilities", "flat-session-capability-contract-invalid"));
  }
  std::optional<std::string> createdDetach;
  if (!flatSessionDetachSubscriptions_.contains(tabID)) {
    auto detach = subscribeDebuggerEvents(tabID, deadline, DebuggerEventMethods{"Debugger.detached"}, false, "onDetach");
    if (!detach) return std::unexpected(cleanUpFailedPreparation(detach.error(), std::nullopt, std::nullopt, tabID).error());
    flatSessionDetachSubscriptions_[tabID] = *detach;
    createdDetach = *detach;
  }
  auto events = subscribeDebuggerEvents(tabID, deadline, flatSessionEventMethods(), false);
  if (!events) return std::unexpected(cleanUpFailedPreparation(events.error(), std::nullopt, createdDetach, tabID).error());
  if (auto prepared = flatSessionRegistry_.markTabPrepared(tabID); !prepared) {
    return std::unexpected(cleanUpFailedPreparation(prepared.error(), *events, createdDetach, tabID).error());
  }
  return *events;
}

HostConnectionStep CorvaneZurireviNativeHostConnection::cleanUpFailedPreparation(
    const BrowserProgramFailure& primary, const std::optional<std::string>& eventSubscription,
    const std::optional<std::string>& createdDetachSubscription, std::int64_t tabID) {
  const auto cleanupDeadline = HostLinkClock::now() + kCleanupWait;
  foundation::JsonArray failures;
  for (const auto* subscription : {&eventSubscription, &createdDetachSubscription}) {
    if (!*subscription || channel_->descriptor() < 0) continue;
    auto unsubscribed = unsubscribeDebuggerEvents(**subscription, cleanupDeadline);
    if (!unsubscribed) {
      failures.push_back(failureSide(unsubscribed.error()));
      continue;
    }
    const auto detach = flatSessionDetachSubscriptions_.find(tabID);
    if (detach != flatSessionDetachSubscriptions_.end() && detach->second == **subscription) {
      flatSessionDetachSubscriptions_.erase(detach);
    }
  }
  if (failures.empty()) return std::unexpected(primary);
  closeSocket();
  return std::unexpected(BrowserProgramFailure::debuggerPreparationCleanupFailed(
      failureSide(primary), foundation::Json(foundation::JsonObject{{"failures", std::move(failures)}})));
}

}  // namespace browser_provider
