#pragma once
// The fill selection script (fill_selection_script.js), compiled in: selects all of a focused control.
// A function declaration for Runtime.callFunctionOn with the element as receiver.
#include <string_view>

namespace browser_provider {

std::string_view fillSelectionScript();

}  // namespace browser_provider
