#include "browser_provider/service/observer_calls/closed_tab_observers.hpp"

namespace browser_provider {

std::expected<void, BrowserProgramFailure> ClosedTabObservers::releaseClosedTab(const BrowserPageTarget& target) {
  if (clipboardBridges) {
    if (auto closed = clipboardBridges->close(target); !closed) return closed;
  }
  if (dialogs) {
    if (auto failure = dialogs->removeDialogObserver(target)) return std::unexpected(std::move(*failure));
  }
  if (developerLogs) {
    if (auto failure = developerLogs->removeDevLogObserver(target)) return std::unexpected(std::move(*failure));
  }
  for (const auto& owner : tabStateOwners) owner->forgetClosedTab(target);
  return {};
}

std::shared_ptr<ClosedTabObservers> addPerTabOwners(BrowserServiceSubsystems& subsystems) {
  const auto closedTabs = std::make_shared<ClosedTabObservers>();
  subsystems.ownerFactories[BrowserCallOwnerName::dialogs] = [closedTabs](const BrowserServiceResources& resources) {
    closedTabs->dialogs = std::make_shared<BrowserDialogCalls>(resources.cache, resources.broker);
    return closedTabs->dialogs;
  };
  subsystems.ownerFactories[BrowserCallOwnerName::developerLogs] =
      [closedTabs](const BrowserServiceResources& resources) {
        closedTabs->developerLogs = std::make_shared<BrowserDevLogCalls>(resources.cache, resources.broker);
        return closedTabs->developerLogs;
      };
  subsystems.ownerFactories[BrowserCallOwnerName::closeTab] = [closedTabs](const BrowserServiceResources& resources) {
    closedTabs->clipboardBridges = std::make_shared<PersistentClipboardBridgeTable>(resources.broker);
    return std::make_shared<TabCloseCall>(std::vector<std::shared_ptr<ClosedTabStateRelease>>{closedTabs});
  };
  return closedTabs;
}

void ClosedTabObservers::releaseAll() {
  if (clipboardBridges) clipboardBridges->tearDown();
}

}  // namespace browser_provider
