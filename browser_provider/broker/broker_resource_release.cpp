#include "browser_provider/broker/broker_resource_release.hpp"

#include "browser_provider/broker/broker_diagnostic.hpp"

namespace browser_provider {
namespace {

void reportDispatchedClipboardResponses(std::size_t pending, int diagnostics) {
  writeBrokerDiagnostic({{"cancelled", foundation::Json(false)},
                         {"code", foundation::Json("clipboard.clientEndedWithDispatchedResponses")},
                         {"outcomeCertain", foundation::Json(false)},
                         {"pendingCount", foundation::Json(static_cast<std::int64_t>(pending))}},
                        diagnostics);
}

}  // namespace

void releaseClientResources(BrowserConnectionBrokerClientResources& resources,
                            const std::optional<BrowserConnectionBrokerTarget>& target,
                            BrokerHostConnections& connections, int diagnostics) {
  std::vector<BrowserConnectionBrokerClipboardBinding> bindings;
  {
    const std::lock_guard held(resources.lock());
    bindings = resources.takeClipboardBindings(target);
  }
  for (const auto& binding : bindings) {
    const auto pending = connections.removeClipboardInstallation(binding.target, resources.clipboardSession(),
                                                                 binding.bindingName, binding.tabID);
    if (pending && *pending > 0) reportDispatchedClipboardResponses(*pending, diagnostics);
  }
  if (!target) resources.clipboard().clear();

  BrokerSubscriptionsAndLeases held;
  {
    const std::lock_guard locked(resources.lock());
    held = resources.takeSubscriptionsAndLeases(target);
  }
  const auto deadline = std::chrono::steady_clock::now() + kBrokerReleaseBudget;
  for (const auto& subscription : held.debuggerSubscriptions) {
    connections.endDebuggerSubscription(subscription.target, subscription.identifier, deadline);
  }
  for (const auto& subscription : held.downloadSubscriptions) {
    connections.endDownloadSubscription(subscription.target, subscription.identifier, deadline);
  }
  for (const auto& [lease, count] : held.leases) {
    for (std::int64_t released = 0; released < count; ++released) {
      if (!connections.releaseDebuggerLease(lease.target, lease.tabID, deadline)) break;
    }
  }
}

}  // namespace browser_provider
