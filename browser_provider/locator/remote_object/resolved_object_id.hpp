#pragma once
// The remote object a `DOM.resolveNode` answer names: its id when the answer carries one of 1 to 8,192 bytes,
// the longest the engine passes back to the browser.
#include <cstddef>
#include <optional>
#include <string>

#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

inline constexpr std::size_t kRemoteObjectIDMaximumBytes = 8'192;

std::optional<std::string> resolvedObjectID(const BrowserProgramJSONValue& answer);

}  // namespace browser_provider
