#pragma once
// The DOM capture script (dom_capture_script.js), compiled in: a function declaration of one options
// argument, called with a frame's global object as receiver.
#include <string_view>

namespace browser_provider {

std::string_view domCaptureScript();

}  // namespace browser_provider
