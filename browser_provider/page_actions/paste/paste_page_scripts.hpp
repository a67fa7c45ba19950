#pragma once
// The page side of a paste (compiled in from the .js files beside this header): each a function
// declaration run with Runtime.callFunctionOn on the tab's main document.
#include <string_view>

namespace browser_provider {

// Returns {bound, unsupportedFrame}: whether it was called on the connected top document, and whether
// the focus sits in a frame it cannot reach.
std::string_view pasteFocusDiscoveryScript();
// Takes {"action", "clipboardItems", "richTextFallback", "replaceInputValue"}; resolves to {}.
std::string_view pasteIntoFocusedElementScript();

}  // namespace browser_provider
