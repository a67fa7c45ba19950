#pragma once
// The measurement of a frame owner (frame_owner_measure_script.js), compiled in: a function declaration for
// Runtime.callFunctionOn with the owner as receiver and a point's x and y as arguments.
#include <string_view>

namespace browser_provider {

std::string_view frameOwnerMeasureScript();

}  // namespace browser_provider
