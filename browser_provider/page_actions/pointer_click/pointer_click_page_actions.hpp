#pragma once
// "browser.page.clickPoint" and "browser.page.doubleClickPoint". The approval binds the point, button,
// modifiers and click count to the document the tab showed when it was built; the executor proves the
// approval still describes this very call before the pointer clicker touches the page.
#include "browser_provider/page_actions/entries/page_action_entry.hpp"

namespace browser_provider {

void addPointerClickPageActions(PageActionEntries& entries, const PageActionServices& services);

}  // namespace browser_provider
