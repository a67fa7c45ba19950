#pragma once
// The paste call of the page action dispatch.
#include "browser_provider/page_actions/entries/page_action_entry.hpp"

namespace browser_provider {

// "browser.page.paste", on the bridges `services` share with the tab close.
void addPastePageActions(PageActionEntries& entries, const PageActionServices& services);

}  // namespace browser_provider
