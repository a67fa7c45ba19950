#include "browser_provider/accessibility/text_actions/members/ax_text_selection.hpp"

#include "browser_provider/accessibility/text_actions/members/ax_text_member_functions.hpp"

namespace browser_provider {
namespace {

foundation::Json selectionArgument(const foundation::Json& selection) { return selection; }

// The function returns nothing on success.
bool returnedNothing(const foundation::Json& result) {
  const std::string* type = result.findString("type");
  return type != nullptr && *type == "undefined";
}

}  // namespace

const AXTextActionMember kAXSelectTextMember{
    .method = "browser.page.axSelectText",
    .descriptorKey = "selection",
    .identityChangedReason = "AX-text-selection-identity-changed",
    .nodeUnresolvedReason = "AX-text-selection-node-unresolved",
    .exceptionDefault = "selection-function-exception",
    .invalidResultEvidence = "selection-function-exception-or-invalid-result",
    .pageFunction = axSelectTextFunction,
    .scriptArgument = selectionArgument,
    .acceptsResult = returnedNothing,
};

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> performAXSelectText(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageActionElementBinding& binding,
    const foundation::Json& selection, BrowserProgramInvocationContext& invocation,
    const std::optional<CorvaneZurireviAXFrameTextAction>& frameAction) {
  auto digest = axTextActionDigest(binding, frameAction, selection, kAXSelectTextMember);
  if (!digest) return std::unexpected(std::move(digest.error()));
  auto done = performAXTextAction(connection, clock, binding, selection, invocation, frameAction, kAXSelectTextMember);
  if (!done) return std::unexpected(std::move(done.error()));
  return foundation::Json(foundation::JsonObject{{"status", "succeeded"},
                                                 {"operation", "axSelectText"},
                                                 {"decisionRequired", false},
                                                 {"operationDigest", std::move(*digest)}});
}

}  // namespace browser_provider
