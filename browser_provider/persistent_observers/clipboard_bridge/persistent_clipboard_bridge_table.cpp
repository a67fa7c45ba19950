#include "browser_provider/persistent_observers/clipboard_bridge/persistent_clipboard_bridge_table.hpp"

#include <algorithm>

namespace browser_provider {
namespace {

bool answersLive(CorvaneZurireviBrowserConnection& connection) {
  const auto live = connection.isLive();
  return live && *live;
}

// Best effort: a bridge whose connection still answers undoes its page side too; otherwise only what the
// broker holds for it is given back.
void uninstallStale(CorvaneZurireviPersistentClipboardBridge& bridge) {
  if (bridge.closed()) return;
  (void)bridge.uninstall(!answersLive(*bridge.connection()));
}

}  // namespace

std::string clipboardBridgeKey(const BrowserPageTarget& target) {
  std::string key = target.browserInstanceID;
  key += '\0';
  key += target.connectionID;
  key += '\0';
  key += std::to_string(target.tabID);
  return key;
}

PersistentClipboardBridgeTable::PersistentClipboardBridgeTable(
    std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker)
    : broker_(std::move(broker)) {}

PersistentClipboardBridgeTable::~PersistentClipboardBridgeTable() { tearDown(); }

bool PersistentClipboardBridgeTable::isStale(const Bridge& bridge,
                                             const std::shared_ptr<CorvaneZurireviBrowserConnection>& current) {
  return bridge.closed() || bridge.connection() != current || !answersLive(*current);
}

void PersistentClipboardBridgeTable::evictStale() {
  for (auto entry = bridges_.begin(); entry != bridges_.end();) {
    auto& bridge = *entry->second;
    if (!bridge.closed() && answersLive(*bridge.connection())) {
      ++entry;
      continue;
    }
    uninstallStale(bridge);
    entry = bridges_.erase(entry);
  }
}

std::expected<std::shared_ptr<PersistentClipboardBridgeTable::Bridge>, BrowserProgramFailure>
PersistentClipboardBridgeTable::ensure(const BrowserPageTarget& target,
                                       const std::shared_ptr<CorvaneZurireviBrowserConnection>& connection) {
  const std::lock_guard held(lock_);
  const std::string key = clipboardBridgeKey(target);
  if (const auto found = bridges_.find(key); found != bridges_.end()) {
    if (!isStale(*found->second, connection)) return found->second;
    uninstallStale(*found->second);
    bridges_.erase(found);
  }
  if (bridges_.size() >= kMaximumLiveBridges) evictStale();
  if (bridges_.size() >= kMaximumLiveBridges) {
    return std::unexpected(BrowserProgramFailure::workerProtocolViolation("clipboard bridge resource limit"));
  }
  auto installed = Bridge::install(target, connection, broker_, std::chrono::steady_clock::now() + kInstallTime);
  if (!installed) return std::unexpected(std::move(installed.error()));
  bridges_.emplace(key, *installed);
  return std::move(*installed);
}

std::expected<void, BrowserProgramFailure> PersistentClipboardBridgeTable::close(const BrowserPageTarget& target) {
  std::shared_ptr<Bridge> removed;
  {
    const std::lock_guard held(lock_);
    auto entry = bridges_.extract(clipboardBridgeKey(target));
    if (entry.empty()) return {};
    removed = std::move(entry.mapped());
  }
  if (auto failure = removed->uninstall(true)) {
    return std::unexpected(
        BrowserProgramFailure::zurireviResponseInvalid("browser.page.clipboard", "cleanup-failed: " + *failure));
  }
  return {};
}

void PersistentClipboardBridgeTable::keepListedConnections(const std::vector<BrowserConnectionBrokerTarget>& listed) {
  std::vector<std::shared_ptr<Bridge>> gone;
  {
    const std::lock_guard held(lock_);
    for (auto entry = bridges_.begin(); entry != bridges_.end();) {
      const auto& target = entry->second->target();
      const bool kept = std::any_of(listed.begin(), listed.end(), [&](const BrowserConnectionBrokerTarget& listing) {
        return listing.browserInstanceID == target.browserInstanceID && listing.connectionID == target.connectionID;
      });
      if (kept) {
        ++entry;
        continue;
      }
      gone.push_back(std::move(entry->second));
      entry = bridges_.erase(entry);
    }
  }
  for (const auto& bridge : gone) (void)bridge->uninstall(true);
}

void PersistentClipboardBridgeTable::tearDown() {
  std::map<std::string, std::shared_ptr<Bridge>, std::less<>> all;
  {
    const std::lock_guard held(lock_);
    all.swap(bridges_);
  }
  for (auto& [key, bridge] : all) (void)bridge->uninstall(false);
}

std::shared_ptr<PersistentClipboardBridgeTable::Bridge> PersistentClipboardBridgeTable::find(
    const BrowserPageTarget& target) const {
  const std::lock_guard held(lock_);
  const auto found = bridges_.find(clipboardBridgeKey(target));
  return found == bridges_.end() ? nullptr : found->second;
}

std::size_t PersistentClipboardBridgeTable::size() const {
  const std::lock_guard held(lock_);
  return bridges_.size();
}

}  // namespace browser_provider
