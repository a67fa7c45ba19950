#pragma once
// The press focus script (press_focus_script.js), compiled in: whether the element a key press focused holds
// the focus of its document. A function declaration for Runtime.callFunctionOn with the element as receiver.
#include <string_view>

namespace browser_provider {

std::string_view pressFocusScript();

}  // namespace browser_provider
