#include "browser_provider/page_actions/clipboard/clipboard_page_actions.hpp"

#include "browser_provider/page_actions/clipboard/page_clipboard_call.hpp"

namespace browser_provider {

void addClipboardPageActions(PageActionEntries& entries, const PageActionServices& services) {
  entries.add("browser.page.clipboard",
              PageActionEntry{[bridges = services.clipboardBridges](const BrowserOwnedCall& call)
                                  -> std::expected<BrowserProgramJSONValue, BrowserProgramFailure> {
                                const auto table = bridges ? bridges() : nullptr;
                                if (!table) return std::unexpected(BrowserProgramFailure::bridgeDisconnected());
                                return executePageClipboard(*table, call);
                              },
                              {},
                              {}});
}

}  // namespace browser_provider
