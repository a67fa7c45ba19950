#pragma once
// What the service keeps in the page of a tab, dropped once a close proved the tab gone, in this order:
// its clipboard bridge, its dialog observer with the dialog handles given out for it, its developer-log
// observer, then what owners keep for it in memory. The first failure ends the release; a later program on a new tab starts them afresh.
#include <memory>
#include <vector>

#include "browser_provider/persistent_observers/clipboard_bridge/persistent_clipboard_bridge_table.hpp"
#include "browser_provider/service/core/connected_browser_service.hpp"
#include "browser_provider/service/observer_calls/browser_dev_log_calls.hpp"
#include "browser_provider/service/observer_calls/browser_dialog_calls.hpp"
#include "browser_provider/service/tabs/tab_close_call.hpp"

namespace browser_provider {

class ClosedTabObservers final : public ClosedTabStateRelease {
 public:
  // Any of them may come later (the owners are built with the service); one not given holds nothing.
  std::shared_ptr<PersistentClipboardBridgeTable> clipboardBridges;
  std::shared_ptr<BrowserDialogCalls> dialogs;
  std::shared_ptr<BrowserDevLogCalls> developerLogs;
  // Owners that keep revisions per tab (the accessibility stores): told once the rest is released.
  std::vector<std::shared_ptr<BrowserCallOwner>> tabStateOwners;

  // Nothing of these may go before the tab is proven gone.
  void forgetDispatchedTab(const BrowserPageTarget&) override {}
  std::expected<void, BrowserProgramFailure> releaseClosedTab(const BrowserPageTarget& target) override;
  // The bridges; the observers go with their owners' teardown.
  void releaseAll() override;
};

// The service's per-tab owners (dialogs, developer logs, the tab close) and the bridge table, wired so that
// a tab's close releases what they hold for it; the returned release holds them once the service built them.
std::shared_ptr<ClosedTabObservers> addPerTabOwners(BrowserServiceSubsystems& subsystems);

}  // namespace browser_provider
