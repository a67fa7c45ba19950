#pragma once
// The bridge a clipboard or paste call works through: the tab proven to be the one named (the extension's
// "tabs.get"), then the table's working bridge of that tab on its cached connection, installed on first use
// and in place of a stale one.
#include <expected>
#include <memory>

#include "browser_provider/page_state/page_identity/browser_page_target.hpp"
#include "browser_provider/persistent_observers/clipboard_bridge/persistent_clipboard_bridge_table.hpp"
#include "browser_provider/service/owners/browser_call_owner.hpp"

namespace browser_provider {

// A "tabs.get" answer that is not the tab: zurireviResponseInvalid ("tabs.get",
// "clipboard-tab-identity-invalid"), before any bridge is made.
std::expected<std::shared_ptr<CorvaneZurireviPersistentClipboardBridge>, BrowserProgramFailure> ensureClipboardBridge(
    PersistentClipboardBridgeTable& bridges, const BrowserPageTarget& target, BrowserConnectionAcquiring& connections);

// The bridge is open and its connection answers live.
bool isUsableClipboardBridge(CorvaneZurireviPersistentClipboardBridge& bridge);

}  // namespace browser_provider
