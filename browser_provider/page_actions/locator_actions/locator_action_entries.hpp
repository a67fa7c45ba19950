#pragma once
// The page action dispatch's entries of the locator actions: "browser.locator.click", "dblclick",
// "downloadMedia", "fill", "type", "press" and "selectOption", each an approval builder and an approved-call
// executor over the call's acquired browser connection.
#include "browser_provider/page_actions/entries/page_action_entry.hpp"

namespace browser_provider {

void addLocatorActionPageActions(PageActionEntries& entries, const PageActionServices& services);

}  // namespace browser_provider
