#pragma once
// The result object of an approved selection, built from its binding alone: what was selected before and
// what is selected now, never more of the page than the approval showed.
#include <cstdint>

#include "browser_provider/approvals/bindings/browser_page_select_binding.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

// `elapsedMilliseconds` below 0 is reported as 0.
BrowserProgramJSONValue selectResultJSON(const BrowserPageSelectBinding& select, std::int64_t elapsedMilliseconds);

}  // namespace browser_provider
