#pragma once
// The result object of a key press that went through: the target, the document and element it went to, the
// key and the events sent. The tab is never activated, so "tabActivation" is always "notDispatched".
#include <cstdint>

#include "browser_provider/approvals/bindings/browser_page_press_binding.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

// `elapsedMilliseconds` below 0 is reported as 0.
BrowserProgramJSONValue pressResultJSON(const BrowserPagePressBinding& press, std::int64_t elapsedMilliseconds);

}  // namespace browser_provider
