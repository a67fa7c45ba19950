#pragma once
// The DOM point script (dom_point_script.js), compiled in: a function declaration of the local reference
// and the captured clip.
#include <string_view>

namespace browser_provider {

std::string_view domPointScript();

}  // namespace browser_provider
