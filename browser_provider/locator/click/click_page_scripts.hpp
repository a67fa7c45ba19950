#pragma once
// The page scripts of the click checks (browser_provider/locator/page_scripts/click/), compiled in. Each is
// a function declaration run on the element with "Runtime.callFunctionOn".
#include <string_view>

namespace browser_provider {

// Returns {connected, topLevelDocument, disabled, visible}.
std::string_view clickActionabilityScript();
// Returns {x, y} in the frame's own viewport; throws "document mismatch" or "not visible".
std::string_view clickChildFramePointScript();
// Takes x and y; returns {connected, matched}.
std::string_view clickHitTargetScript();

}  // namespace browser_provider
