#pragma once
// The checked-state script (checked_control_script.js), compiled in: a function declaration of one argument,
// the element's role, for Runtime.callFunctionOn with the element as receiver.
#include <string_view>

namespace browser_provider {

std::string_view checkedControlScript();

}  // namespace browser_provider
