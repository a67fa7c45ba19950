#pragma once
// "browser.page.scroll" and "browser.page.axScrollPoint": the approval bound to the document (and point
// or element) the scroll will meet, and the approved scroll after the binding was proved to be this call's.
#include "browser_provider/page_actions/entries/page_action_entry.hpp"

namespace browser_provider {

void addPageScrollPageActions(PageActionEntries& entries, const PageActionServices& services);

}  // namespace browser_provider
