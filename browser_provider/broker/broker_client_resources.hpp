#pragma once
// What one broker client holds on the browser connections, so that the broker gives it back when the
// client's connection ends and no client reaches what another opened. One record per client connection;
// its lock guards the collections and is never held while a host connection is called.
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "browser_provider/page_session/clipboard/browser_virtual_clipboard.hpp"
#include "browser_provider/transport/broker_protocol/broker_value_rules.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

struct BrowserConnectionBrokerLease {
  BrowserConnectionBrokerTarget target;
  std::int64_t tabID = 0;
  friend auto operator<=>(const BrowserConnectionBrokerLease&, const BrowserConnectionBrokerLease&) = default;
};

struct BrowserConnectionBrokerSubscription {
  BrowserConnectionBrokerTarget target;
  std::string identifier;  // the host connection's subscription id
  friend auto operator<=>(const BrowserConnectionBrokerSubscription&, const BrowserConnectionBrokerSubscription&) = default;
};

struct BrowserConnectionBrokerClipboardBinding {
  BrowserConnectionBrokerTarget target;
  std::int64_t tabID = 0;
  std::string bindingName;
  friend auto operator<=>(const BrowserConnectionBrokerClipboardBinding&,
                          const BrowserConnectionBrokerClipboardBinding&) = default;
};

// What a release takes out of a record in one step.
struct BrokerSubscriptionsAndLeases {
  std::vector<BrowserConnectionBrokerSubscription> debuggerSubscriptions;
  std::vector<BrowserConnectionBrokerSubscription> downloadSubscriptions;
  std::vector<std::pair<BrowserConnectionBrokerLease, std::int64_t>> leases;
};

// Shared: a page's clipboard binding reaches the record weakly, so a binding left behind never outlives it.
class BrowserConnectionBrokerClientResources
    : public std::enable_shared_from_this<BrowserConnectionBrokerClientResources> {
 public:
  BrowserConnectionBrokerClientResources();

  std::mutex& lock() { return lock_; }
  BrowserVirtualClipboard& clipboard() { return clipboard_; }
  // This client's clipboard bridge session: a lower-case UUID fixed for the record's life.
  const std::string& clipboardSession() const { return clipboardSession_; }

  // The calls below expect lock() held.
  // One more lease on the tab; at the largest count `resourceLimit` (debuggerLeases), the count kept.
  std::expected<void, BrowserProgramFailure> addDebuggerLease(const BrowserConnectionBrokerLease& lease);
  // One lease fewer; a tab this client holds none on is refused as an invalid response of "debugger.detach".
  std::expected<void, BrowserProgramFailure> removeDebuggerLease(const BrowserConnectionBrokerLease& lease);
  // The whole count of a tab, gone: another client discarded the tab.
  void forgetDebuggerLease(const BrowserConnectionBrokerLease& lease) { leases_.erase(lease); }
  std::int64_t debuggerLeaseCount(const BrowserConnectionBrokerLease& lease) const;

  void addClipboardBinding(BrowserConnectionBrokerClipboardBinding binding) { bindings_.insert(std::move(binding)); }
  bool removeClipboardBinding(const BrowserConnectionBrokerClipboardBinding& binding) {
    return bindings_.erase(binding) > 0;
  }
  bool ownsClipboardBinding(const BrowserConnectionBrokerClipboardBinding& binding) const {
    return bindings_.contains(binding);
  }
  void addDebuggerSubscription(BrowserConnectionBrokerSubscription s) { debuggerSubscriptions_.insert(std::move(s)); }
  void addDownloadSubscription(BrowserConnectionBrokerSubscription s) { downloadSubscriptions_.insert(std::move(s)); }
  bool removeDebuggerSubscription(const BrowserConnectionBrokerSubscription& s) { return debuggerSubscriptions_.erase(s) > 0; }
  bool removeDownloadSubscription(const BrowserConnectionBrokerSubscription& s) { return downloadSubscriptions_.erase(s) > 0; }
  bool ownsDebuggerSubscription(const BrowserConnectionBrokerSubscription& s) const {
    return debuggerSubscriptions_.contains(s);
  }
  bool ownsDownloadSubscription(const BrowserConnectionBrokerSubscription& s) const {
    return downloadSubscriptions_.contains(s);
  }

  // Removed and returned: those of `target`, or all when none is given.
  std::vector<BrowserConnectionBrokerClipboardBinding> takeClipboardBindings(
      const std::optional<BrowserConnectionBrokerTarget>& target);
  BrokerSubscriptionsAndLeases takeSubscriptionsAndLeases(const std::optional<BrowserConnectionBrokerTarget>& target);

 private:
  std::mutex lock_;
  BrowserVirtualClipboard clipboard_;
  std::string clipboardSession_;
  std::set<BrowserConnectionBrokerClipboardBinding> bindings_;
  std::set<BrowserConnectionBrokerSubscription> debuggerSubscriptions_;
  std::set<BrowserConnectionBrokerSubscription> downloadSubscriptions_;
  std::map<BrowserConnectionBrokerLease, std::int64_t> leases_;
};

}  // namespace browser_provider
