#pragma once
// "browser.page.scrollPoint": the mouse wheel turned at one point of the tab's viewport, given or its
// centre, by a delta in CSS pixels, after the user approved that point, delta and document.
#include <expected>

#include "browser_provider/approvals/bindings/browser_page_pointer_binding.hpp"
#include "browser_provider/page_actions/entries/page_action_entry.hpp"

namespace browser_provider {

// {"target", "scrollX", "scrollY"} with either "x" and "y" or "point": {"kind": "viewportCenter"}, and
// optional "modifiers". "browser.page.scrollPoint arguments invalid" for a wrong key set or delta,
// "browser.page.scrollPoint point invalid" for any other point.
std::expected<BrowserPagePointerScrollRequest, BrowserProgramFailure> decodeScrollPointArguments(
    const foundation::Json& arguments);

void addScrollPointPageActions(PageActionEntries& entries, const PageActionServices& services);

}  // namespace browser_provider
