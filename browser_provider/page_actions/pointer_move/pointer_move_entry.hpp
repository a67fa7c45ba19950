#pragma once
// "browser.page.move": the pointer moved to a point of the tab's viewport without a button, modifier keys
// optionally held, after the user approved that point on the document the approval read.
#include <expected>

#include "browser_provider/approvals/bindings/browser_page_pointer_binding.hpp"
#include "browser_provider/page_actions/entries/page_action_entry.hpp"

namespace browser_provider {

// {"target", "x", "y"} and optional "modifiers"; "browser.page.move arguments invalid" for any other
// shape, a coordinate that is no number or not finite.
std::expected<BrowserPagePointerMoveRequest, BrowserProgramFailure> decodeMoveArguments(
    const foundation::Json& arguments);

void addPointerMovePageActions(PageActionEntries& entries, const PageActionServices& services);

}  // namespace browser_provider
