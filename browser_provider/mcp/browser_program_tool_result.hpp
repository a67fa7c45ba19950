#pragma once
// The "result" of a finished "run_browser" call: a bounded text preview, then either the program's
// structured JSON value (no image returned) or the images it returned; and the result of a failed one.
#include <cstddef>
#include <expected>
#include <vector>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "browser_provider/values/tool_call/browser_program_image_content.hpp"

namespace browser_provider {

inline constexpr std::size_t kMaximumToolResultPreviewBytes = 65'536;

// Fails only for a value without JSON text (a number that is not finite).
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> renderToolResult(
    const BrowserProgramJSONValue& finalValue, const std::vector<BrowserProgramImageContent>& images);

// The failure's code as the text, its evidence as the structured content.
BrowserProgramJSONValue renderToolFailure(const BrowserProgramFailure& failure);

}  // namespace browser_provider
