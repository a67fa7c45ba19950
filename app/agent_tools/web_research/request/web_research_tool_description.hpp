#pragma once
// The web research tool as the runtime is offered it: the namespace "corvane_talvo_web" with its one
// function "run", built once per process. The call arguments are validated against its input schema.
#include <string_view>

#include "foundation/json/json.hpp"

namespace wayfern {

inline constexpr std::string_view kWebResearchNamespace = "corvane_talvo_web";
inline constexpr std::string_view kWebResearchTool = "run";
const foundation::Json& webResearchToolDescription();
const foundation::Json& webResearchInputSchema();

}  // namespace wayfern
