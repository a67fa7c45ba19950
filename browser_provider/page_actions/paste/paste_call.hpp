#pragma once
// "browser.page.paste": the program's clipboard items delivered to the focused element of a tab as a
// user's paste would deliver them, through the tab's clipboard bridge, never the system clipboard. It takes
// no approval. Once the paste command may have reached the page, a failure is an outcome unknown.
#include <expected>

#include "browser_provider/page_actions/entries/page_action_entry.hpp"
#include "browser_provider/page_actions/paste/paste_page_work.hpp"
#include "browser_provider/persistent_observers/clipboard_bridge/persistent_clipboard_bridge_table.hpp"

namespace browser_provider {

// The page work's whole time.
inline constexpr std::chrono::seconds kPasteTime{25};

// {"target", "clipboardItems", "richTextFallback" (a boolean)} exactly; else "paste fields invalid".
std::expected<BrowserPagePasteRequest, BrowserProgramFailure> decodePasteArguments(
    const BrowserProgramJSONValue& arguments);

// SHA-256 in lowercase hex of the arguments' canonical JSON text.
std::string pasteOperationDigest(const BrowserProgramJSONValue& arguments);

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> executePaste(PersistentClipboardBridgeTable& bridges,
                                                                           const foundation::Clock& clock,
                                                                           const BrowserOwnedCall& call);

}  // namespace browser_provider
