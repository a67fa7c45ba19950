#include "browser_provider/page_actions/paste/paste_page_actions.hpp"

#include "browser_provider/page_actions/paste/paste_call.hpp"

namespace browser_provider {

void addPastePageActions(PageActionEntries& entries, const PageActionServices& services) {
  entries.add("browser.page.paste",
              PageActionEntry{
                  [bridges = services.clipboardBridges, clock = services.clock](
                      const BrowserOwnedCall& call) -> std::expected<BrowserProgramJSONValue, BrowserProgramFailure> {
                    const auto table = bridges ? bridges() : nullptr;
                    if (!table) return std::unexpected(BrowserProgramFailure::bridgeDisconnected());
                    return executePaste(*table, *clock, call);
                  },
                  {},
                  {}});
}

}  // namespace browser_provider
