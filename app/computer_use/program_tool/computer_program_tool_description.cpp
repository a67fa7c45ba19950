#include "app/computer_use/program_tool/computer_program_tool_description.hpp"

#include "foundation/contract/contract_violation.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kComputerProgramText = R"json({
  "type": "namespace",
  "name": "corvane_talvo_desktop",
  "description": "Tools in the corvane_talvo_desktop namespace.",
  "tools": [{
    "type": "function",
    "name": "js",
    "description": "Runs a JavaScript program against the desktop computer API in the conversation's program worker. Variables persist between calls until `reset` is true.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "code": {"type": "string", "description": "The program to run."},
        "title": {"type": "string", "description": "A short title of what the program does, shown to the user."},
        "timeoutMs": {"type": "integer", "description": "How long the program may run, in milliseconds."},
        "reset": {"type": "boolean", "description": "Start from a fresh worker state before running."}
      },
      "required": ["code"]
    }
  }]
})json";

}  // namespace

const foundation::Json& computerProgramToolDescription() {
  static const foundation::Json toolDescription = [] {
    auto parsed = foundation::readJson(kComputerProgramText);
    // The constant is ours: a failure is a programming error.
    if (!parsed) foundation::contractViolation("the desktop program tool's description does not parse");
    return std::move(*parsed);
  }();
  return toolDescription;
}

}  // namespace wayfern
