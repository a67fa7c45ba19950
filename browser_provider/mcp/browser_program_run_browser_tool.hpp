#pragma once
// The one tool the provider offers, "run_browser", as "tools/list" returns it.
#include <string_view>

#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

inline constexpr std::string_view kRunBrowserToolName = "run_browser";

// Built once per process.
const BrowserProgramJSONValue& runBrowserToolDefinition();

// The description the model reads: what the browser client offers, how to choose a target, each call's
// rules and limits, the program's shape, and what is absent.
std::string_view runBrowserToolDescription();

}  // namespace browser_provider
