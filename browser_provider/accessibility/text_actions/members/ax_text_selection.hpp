#pragma once
// Selects a text inside one accessibility-addressed element, or puts the caret just before or after it,
// through the element's page function.
#include <expected>
#include <optional>

#include "browser_provider/accessibility/text_actions/procedure/ax_text_action.hpp"

namespace browser_provider {

extern const AXTextActionMember kAXSelectTextMember;

// `selection` is {"text", "selectionType", "prefix"?, "suffix"?}. On success {"status": "succeeded",
// "operation": "axSelectText", "decisionRequired": false, "operationDigest"}.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> performAXSelectText(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageActionElementBinding& binding,
    const foundation::Json& selection, BrowserProgramInvocationContext& invocation,
    const std::optional<CorvaneZurireviAXFrameTextAction>& frameAction);

}  // namespace browser_provider
