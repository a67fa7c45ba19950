#pragma once
// The type focus script (type_focus_script.js), compiled in: whether a control still has focus and takes text.
// A function declaration for Runtime.callFunctionOn with the element as receiver.
#include <string_view>

namespace browser_provider {

std::string_view typeFocusScript();

}  // namespace browser_provider
