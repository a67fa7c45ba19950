#pragma once
// The page side of the clipboard bridge (clipboard_bridge_page_script.js), compiled in: a function
// expression opened in parentheses that takes the binding name. Appending the quoted name and ")" makes
// the script that is injected.
#include <string_view>

namespace browser_provider {

std::string_view clipboardBridgePageScript();

}  // namespace browser_provider
