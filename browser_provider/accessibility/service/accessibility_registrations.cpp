// The accessibility calls of each folder; a folder adds its line here.
#include "browser_provider/accessibility/pointer_actions/canonical/ax_canonical_calls.hpp"
#include "browser_provider/accessibility/service/accessibility_owner.hpp"
#include "browser_provider/accessibility/service/ax_state_call.hpp"
#include "browser_provider/accessibility/service/canonical_token_calls.hpp"
#include "browser_provider/accessibility/text_actions/calls/ax_text_calls.hpp"

namespace browser_provider {

PageActionEntries accessibilityEntries(const AccessibilityServices& services) {
  PageActionEntries entries;
  addAXStateCall(entries, services);
  addCanonicalTokenCalls(entries, services);
  addAXPointerActions(entries, services.clock, services.axRevisions, services.canonicalAXRevisions);
  addAXTextActionCalls(entries, services);
  return entries;
}

}  // namespace browser_provider
