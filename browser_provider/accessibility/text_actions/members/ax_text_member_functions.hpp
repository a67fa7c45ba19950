#pragma once
// The page functions of the two text actions (the .js files beside this header), compiled in: function
// declarations for Runtime.callFunctionOn with the element as receiver and the request as argument.
#include <string_view>

namespace browser_provider {

std::string_view axSelectTextFunction();
std::string_view axSetValueFunction();

}  // namespace browser_provider
