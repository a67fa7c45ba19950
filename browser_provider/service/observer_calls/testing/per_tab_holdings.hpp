#pragma once
// For tests: what the service holds for one tab, as the tab close must release it.
#include <array>

#include "browser_provider/service/observer_calls/closed_tab_observers.hpp"
#include "browser_provider/service/observer_calls/persistent_observer_keys.hpp"

namespace browser_provider::testing {

// Whether the tab has a dialog observer, a developer-log observer and a clipboard bridge.
inline std::array<bool, 3> perTabHoldings(const ClosedTabObservers& owners, const BrowserPageTarget& target) {
  return {owners.dialogs->registry().entries().contains(dialogObserverKey(target)),
          owners.developerLogs->registry().entries().contains(devLogObserverKey(target)),
          owners.clipboardBridges->find(target) != nullptr};
}

inline constexpr std::array kAllPerTabHeld{true, true, true};
inline constexpr std::array kNoPerTabHeld{false, false, false};

}  // namespace browser_provider::testing
