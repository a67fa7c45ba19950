#pragma once
// "browser.page.axSelectText" / "...axCanonicalSelectText" and "browser.page.axSetValue" /
// "...axCanonicalSetValue": the element by its index in the call's accessibility revision, or by a node of
// the scope's committed canonical capture (in any frame), then the text action on it. With them the
// secondary actions "browser.page.axSecondaryAction" / "...axCanonicalSecondaryAction", an element's
// "Expand" or "Collapse" performed as a click. None takes an approval; their own clicks are checked, not
// shown to the user.
#include <expected>
#include <functional>

#include "browser_provider/accessibility/service/accessibility_services.hpp"
#include "browser_provider/page_actions/entries/page_action_entry.hpp"

namespace browser_provider {

using AXTextCallResult = std::expected<BrowserProgramJSONValue, BrowserProgramFailure>;
// `step` on the page sessions of the target's cached connection, acquired when the step is reached.
using AXTargetPages = std::function<AXTextCallResult(
    const BrowserPageTarget& target, const std::function<AXTextCallResult(PageSessionConnection&)>& step)>;

// "browser.page.axCanonicalClick" with {"target", "captureToken", "identity"}: what a canonical value
// setting runs when only a click can apply the value, and what a canonical secondary action is.
using AXCanonicalClick = std::function<AXTextCallResult(const BrowserProgramJSONValue& clickArguments)>;

struct AXTextCall {
  const BrowserProgramJSONValue& arguments;
  BrowserProgramInvocationContext& invocation;
  AXTargetPages onTargetPages;
  // Empty where the owner has no canonical click: a call that needs one answers browserMethodUnavailable.
  AXCanonicalClick canonicalClick = {};
};

AXTextCallResult axCanonicalSelectText(const AccessibilityServices& services, const AXTextCall& call);
AXTextCallResult axSelectText(const AccessibilityServices& services, const AXTextCall& call);
AXTextCallResult axCanonicalSetValue(const AccessibilityServices& services, const AXTextCall& call);
AXTextCallResult axSetValue(const AccessibilityServices& services, const AXTextCall& call);
AXTextCallResult axCanonicalSecondaryAction(const AccessibilityServices& services, const AXTextCall& call);
AXTextCallResult axSecondaryAction(const AccessibilityServices& services, const AXTextCall& call);

// The canonical click of the node `captureToken` and `identity` name on `target` (the call's own value).
AXTextCallResult runCanonicalClick(const AXTextCall& call, const BrowserProgramJSONValue& target,
                                   const std::string& captureToken, const std::string& identity);

// SHA-256 in lowercase hex of the argument object as received, keys sorted.
std::expected<std::string, BrowserProgramFailure> axArgumentDigest(const BrowserProgramJSONValue& arguments);

// After the pointer actions: the canonical calls here click through the canonical click as their own step.
void addAXTextActionCalls(PageActionEntries& entries, const AccessibilityServices& services);

}  // namespace browser_provider
