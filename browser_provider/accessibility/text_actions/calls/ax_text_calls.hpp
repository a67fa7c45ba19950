#pragma once
// "browser.page.axSelectText" / "...axCanonicalSelectText" and "browser.page.axSetValue" /
// "...axCanonicalSetValue": the element by its index in the call's accessibility revision, or by a node of
// the scope's committed canonical capture (in any frame), then the text action on it.
#include <expected>
#include <functional>

#include "browser_provider/accessibility/service/accessibility_services.hpp"
#include "browser_provider/page_actions/entries/page_action_entry.hpp"

namespace browser_provider {

using AXTextCallResult = std::expected<BrowserProgramJSONValue, BrowserProgramFailure>;
// `step` on the page sessions of the target's cached connection, acquired when the step is reached.
using AXTargetPages = std::function<AXTextCallResult(const BrowserPageTarget& target,
                                                     const std::function<AXTextCallResult(PageSessionConnection&)>& step)>;

// The click a value setting runs when only a click can apply the value (a tab not yet selected), given
// the click call's arguments; its result is not used.
using AXValueClick = std::function<AXTextCallResult(const BrowserProgramJSONValue& clickArguments)>;

struct AXTextCall {
  const BrowserProgramJSONValue& arguments;
  BrowserProgramInvocationContext& invocation;
  AXTargetPages onTargetPages;
  // "browser.page.axCanonicalClick" for a canonical node, the element click of the index for an index;
  // while this build has none, a value that needs a click answers browserMethodUnavailable naming it.
  AXValueClick clickForValue = {};
};

AXTextCallResult axCanonicalSelectText(const AccessibilityServices& services, const AXTextCall& call);
AXTextCallResult axSelectText(const AccessibilityServices& services, const AXTextCall& call);
AXTextCallResult axCanonicalSetValue(const AccessibilityServices& services, const AXTextCall& call);
AXTextCallResult axSetValue(const AccessibilityServices& services, const AXTextCall& call);

// SHA-256 in lowercase hex of the argument object as received, keys sorted.
std::expected<std::string, BrowserProgramFailure> axArgumentDigest(const BrowserProgramJSONValue& arguments);

void addAXTextActionCalls(PageActionEntries& entries, const AccessibilityServices& services);

}  // namespace browser_provider
