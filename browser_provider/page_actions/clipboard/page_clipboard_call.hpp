#pragma once
// "browser.page.clipboard": reads or replaces the virtual clipboard of one tab through its bridge. It takes
// no approval: the program reaches only the clipboard the broker keeps for it, never the user's own. The
// service's call routing holds its clipboard lock around the call.
#include <expected>

#include "browser_provider/page_actions/entries/page_action_entry.hpp"
#include "browser_provider/persistent_observers/clipboard_bridge/persistent_clipboard_bridge_table.hpp"

namespace browser_provider {

FOUNDATION_NAMED_ENUM(PageClipboardOperation, read, write)

struct PageClipboardRequest {
  PageClipboardOperation operation = PageClipboardOperation::read;
  BrowserPageTarget target;
  BrowserProgramJSONValue items;  // null for a read
};

// {"operation": "read", "target"} or {"operation": "write", "target", "items"} exactly; else
// "page.clipboard fields invalid". The items as the virtual clipboard accepts them.
std::expected<PageClipboardRequest, BrowserProgramFailure> decodePageClipboardArguments(
    const BrowserProgramJSONValue& arguments);

// {"status", "target", "items" (null after a write), "decisionRequired", "uncertainty", "availableNextSteps"}.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> executePageClipboard(
    PersistentClipboardBridgeTable& bridges, const BrowserOwnedCall& call);

}  // namespace browser_provider
