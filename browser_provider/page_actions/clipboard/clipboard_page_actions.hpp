#pragma once
// The clipboard call of the page action dispatch.
#include "browser_provider/page_actions/entries/page_action_entry.hpp"

namespace browser_provider {

// "browser.page.clipboard", on the bridges `services` share with the tab close.
void addClipboardPageActions(PageActionEntries& entries, const PageActionServices& services);

}  // namespace browser_provider
