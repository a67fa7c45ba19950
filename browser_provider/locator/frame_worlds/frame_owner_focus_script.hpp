#pragma once
// The focus check of a frame owner (frame_owner_focus_script.js), compiled in: a function declaration for
// Runtime.callFunctionOn with the owner as receiver.
#include <string_view>

namespace browser_provider {

std::string_view frameOwnerFocusScript();

}  // namespace browser_provider
