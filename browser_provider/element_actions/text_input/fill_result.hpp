#pragma once
// The result object of a fill or type that succeeded: what was written into, how, and the value's length;
// never the value, so a password stays out of the program's view.
#include <cstdint>

#include "browser_provider/approvals/bindings/browser_page_fill_binding.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

BrowserProgramJSONValue fillResultJSON(const BrowserPageFillBinding& fill, std::int64_t elapsedMilliseconds);

}  // namespace browser_provider
