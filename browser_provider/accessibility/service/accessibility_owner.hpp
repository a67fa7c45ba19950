#pragma once
// The owner of every call the routing table gives the accessibility subsystem: each method goes to its
// entry; a method no folder has registered yet answers browserMethodUnavailable naming it.
#include <memory>

#include "browser_provider/accessibility/service/accessibility_services.hpp"
#include "browser_provider/page_actions/entries/page_action_entry.hpp"
#include "browser_provider/service/owners/browser_call_owner.hpp"

namespace browser_provider {

// Every accessibility call, each folder adding its own (accessibility_registrations.cpp).
PageActionEntries accessibilityEntries(const AccessibilityServices& services);

// The owner over `services`' stores; tabs on connections no longer listed lose their revisions.
std::shared_ptr<BrowserCallOwner> makeAccessibilityOwner(const AccessibilityServices& services);

}  // namespace browser_provider
