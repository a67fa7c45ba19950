#pragma once
// "browser.page.reload" in the page action dispatch: its arguments, the approval bound to the document the
// tab shows, and the approved reload of exactly that document.
#include <expected>

#include "browser_provider/page_actions/entries/page_action_entry.hpp"

namespace browser_provider {

// {"target"} exactly; else "browser.page.reload arguments invalid".
std::expected<BrowserPageTarget, BrowserProgramFailure> decodeReloadArguments(const BrowserProgramJSONValue& arguments);

void addPageReloadActions(PageActionEntries& entries, const PageActionServices& services);

}  // namespace browser_provider
