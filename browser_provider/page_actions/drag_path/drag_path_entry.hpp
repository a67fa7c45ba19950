#pragma once
// "browser.page.dragPath": the left button pressed at the first point of a path, the pointer moved through
// the others and released at the last, after the user approved that path on the document the approval read.
#include <cstddef>
#include <expected>

#include "browser_provider/approvals/bindings/browser_page_pointer_binding.hpp"
#include "browser_provider/page_actions/entries/page_action_entry.hpp"

namespace browser_provider {

// A path longer than this is refused: each point is a DevTools round trip within the 10-second session.
inline constexpr std::size_t kDragPathMaximumPoints = 1'024;

// One element of "path": exactly {"x", "y"}, both finite numbers; "browser.page.dragPath point invalid".
std::expected<BrowserPageScrollPoint, BrowserProgramFailure> decodeDragPathPoint(const foundation::Json& point);

// {"target", "path"} with optional "modifiers" and "validateViewport" (true when present).
std::expected<BrowserPagePointerDragRequest, BrowserProgramFailure> decodeDragPathArguments(
    const foundation::Json& arguments);

void addDragPathPageActions(PageActionEntries& entries, const PageActionServices& services);

}  // namespace browser_provider
