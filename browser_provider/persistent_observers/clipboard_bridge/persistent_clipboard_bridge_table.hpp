#pragma once
// The service's clipboard bridges, one per tab, at most 64 that still work. A bridge that was closed, or
// whose connection is no longer the tab's live one, is uninstalled as far as it still can be and replaced
// by a new one, so tabs closed in the browser and dropped connections never lock a tab out or fill the
// table. Closing a tab through the service removes its bridge.
//
// One mutex guards the table: the clipboard calls and a tab's close may come from different threads. It
// is held while a bridge installs, so a close of that tab waits for the installation and then removes it.
#include <cstddef>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "browser_provider/persistent_observers/clipboard_bridge/persistent_clipboard_bridge.hpp"

namespace browser_provider {

class PersistentClipboardBridgeTable {
 public:
  using Bridge = CorvaneZurireviPersistentClipboardBridge;
  static constexpr std::size_t kMaximumLiveBridges = 64;
  static constexpr std::chrono::seconds kInstallTime{25};

  explicit PersistentClipboardBridgeTable(std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker);
  ~PersistentClipboardBridgeTable();
  PersistentClipboardBridgeTable(const PersistentClipboardBridgeTable&) = delete;
  PersistentClipboardBridgeTable& operator=(const PersistentClipboardBridgeTable&) = delete;

  // The tab's working bridge on `connection` (its cached connection), installed on first use and in place
  // of a stale one. A failed installation leaves the table as it was; with 64 working bridges of other
  // tabs: workerProtocolViolation "clipboard bridge resource limit".
  std::expected<std::shared_ptr<Bridge>, BrowserProgramFailure> ensure(
      const BrowserPageTarget& target, const std::shared_ptr<CorvaneZurireviBrowserConnection>& connection);
  // The tab is gone: its bridge leaves the table and is uninstalled without page commands. A failure of
  // the uninstallation is zurireviResponseInvalid ("browser.page.clipboard", "cleanup-failed: <text>"); the
  // entry is removed either way.
  std::expected<void, BrowserProgramFailure> close(const BrowserPageTarget& target);
  // The bridges of connections no longer listed leave the table, uninstalled without page commands (their
  // connection is gone).
  void keepListedConnections(const std::vector<BrowserConnectionBrokerTarget>& listed);
  // Uninstalls every bridge (the service's end).
  void tearDown();

  std::shared_ptr<Bridge> find(const BrowserPageTarget& target) const;
  std::size_t size() const;

 private:
  // Closed, or no longer on the connection that is live for its tab.
  static bool isStale(const Bridge& bridge, const std::shared_ptr<CorvaneZurireviBrowserConnection>& current);
  // Uninstalls the entries whose own connection is closed or no longer live; called under the lock.
  void evictStale();

  const std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker_;
  mutable std::mutex lock_;
  std::map<std::string, std::shared_ptr<Bridge>, std::less<>> bridges_;
};

// The tab's key: browser instance id, NUL, connection id, NUL, decimal tab id.
std::string clipboardBridgeKey(const BrowserPageTarget& target);

}  // namespace browser_provider
