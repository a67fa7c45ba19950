#pragma once
// The descriptions of the agent's own tools, as the runtime receives them under "dynamicTools": a
// function ({"type": "function", "name", "description", "inputSchema"}) or a namespace of functions
// ({"type": "namespace", "name", "description", "tools"}). Each is built once per process.
#include <string_view>

#include "foundation/json/json.hpp"

namespace wayfern {

// The function "image_gen": a prompt and at most 16 reference images.
inline constexpr std::string_view kImageGenerationTool = "image_gen";
const foundation::Json& imageGenerationToolDescription();

// The namespace "corvane_talvo_watch" with the function "wait".
inline constexpr std::string_view kWatchNamespace = "corvane_talvo_watch";
inline constexpr std::string_view kWatchTool = "wait";
const foundation::Json& watchToolDescription();

// The function "corvane_talvo_companion_attach_successor" with the parameter `windowId`.
inline constexpr std::string_view kCompanionSuccessorTool = "corvane_talvo_companion_attach_successor";
const foundation::Json& companionSuccessorToolDescription();

// The function "load_workspace_dependencies", without parameters.
inline constexpr std::string_view kOfficeToolsTool = "load_workspace_dependencies";
const foundation::Json& officeToolsDescription();

}  // namespace wayfern
