#pragma once
// The desktop program tool as the runtime is offered it: the namespace "corvane_talvo_desktop" with
// the function "js" (parameters `code`, `title`, `timeoutMs`, `reset`), as the model reads it. Built once
// per process.
#include <string_view>

#include "foundation/json/json.hpp"

namespace wayfern {

inline constexpr std::string_view kComputerProgramNamespace = "corvane_talvo_desktop";
inline constexpr std::string_view kComputerProgramTool = "js";

const foundation::Json& computerProgramToolDescription();

}  // namespace wayfern
