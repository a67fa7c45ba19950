#pragma once
// The fill verification script (fill_verification_script.js), compiled in: whether a control holds its value.
// A function declaration for Runtime.callFunctionOn with the element as receiver.
#include <string_view>

namespace browser_provider {

std::string_view fillVerificationScript();

}  // namespace browser_provider
