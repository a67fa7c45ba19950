#pragma once
// The fill control script (fill_control_script.js), compiled in: a function declaration for
// Runtime.callFunctionOn with the element as receiver.
#include <string_view>

namespace browser_provider {

std::string_view fillControlScript();

}  // namespace browser_provider
