#pragma once
// The keys the two observer registries file a tab's observer under. Both keep the three parts of the
// target apart whatever characters the identifiers hold.
#include <string>

#include "browser_provider/page_state/page_identity/browser_page_target.hpp"

namespace browser_provider {

// Each part as its byte length, ":" and the part, joined by "|": "3:abc|2:c1|2:42".
std::string dialogObserverKey(const BrowserPageTarget& target);

// Instance, NUL, connection, NUL, the tab id in decimal (the clipboard bridges' form).
std::string devLogObserverKey(const BrowserPageTarget& target);

}  // namespace browser_provider
