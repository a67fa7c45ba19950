#pragma once
// Reading a "run_browser" call's "_meta" into the tool call's identity.
#include <optional>

#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "browser_provider/values/tool_call/browser_program_tool_call_context.hpp"

namespace browser_provider {

// Nothing unless "_meta" is an object with exactly "callId", "progressToken", "threadId" and
// "x-vaded-turn-metadata", whose texts pass the identifier rule and whose turn metadata names the same
// thread and session. Why it was refused is not kept: the client only learns that the context is invalid.
std::optional<BrowserProgramToolCallContext> toolCallContextFromMeta(const foundation::Json* meta);

}  // namespace browser_provider
