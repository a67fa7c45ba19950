#include "app/computer_use/program_tool/computer_program_tool_description.hpp"

#include "foundation/contract/contract_violation.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

// The text the model reads, exactly; the globals and limits it names are the worker program's.
constexpr std::string_view kComputerProgramText = R"json({
  "type": "namespace",
  "name": "corvane_talvo_desktop",
  "description": "Corvane Talvo native Linux desktop Computer with persistent application objects and background input by default.",
  "tools": [
    {
      "type": "function",
      "name": "js",
      "description": "Native desktop runtime: run computer.* and native-app cua programs here in corvane_talvo_desktop.js. Browser MCP run_browser has a separate API and cannot execute these programs. Use the Computer skill for interaction sequences and computer.help(\"actions\"|\"observe\"|\"read\"|\"readRegion\"|\"workflow\") for API details. For a known target windowId, let w = computer.getWindow(windowId) creates an exact-window handle without reading UI. Choose the observation supported by the app: w.getAXState() returns AX text, w.inspect() returns structured AX, and w.screenshot() captures pixels without AX. Numeric element indexes require an AX observation of that handle; visual interaction uses observed window-local points. cua.getApp(identity) starts the installed app if needed, selects its primary window and immediately reads AX. For visual-only apps, discover windows with computer.listWindows({bundleIdentifier}) when needed and select an exact window. Reuse handles and observations while current. getAXState acquires AX only. getScreenshot() returns Uint8Array image bytes, while getAXStateAndScreenshot() returns {state:string,screenshot?:Uint8Array}; both acquire AX and pixels. Combined observations allow screenshot absence; getScreenshot requires image bytes. emit:false suppresses presentation, not acquisition. nodeRepl.emitImage(bytes) emits retained image bytes; nodeRepl.write(value) emits additional output. Top-level variables persist and top-level await is supported. There are no Node, shell or network globals. setTimeout/clearTimeout support cell-scoped delays of 0..60000 ms, with at most 64 pending timers; timers count toward timeoutMs and are cleared at cell completion. Observations already settle after actions. Await native operations; canonical actions return void and failures retain execution details. Input defaults to background; top application menu-bar activation prepares the exact source window in the foreground. Explicit {delivery:\"foreground\"} activates the target and may move the pointer; use it when the task requires it or background input had no effect. Results describe execution, not task completion. Inspect unknown effects before repeating input. reset:true discards this task's Computer session.",
      "inputSchema": {
        "type": "object",
        "additionalProperties": false,
        "required": [
          "code"
        ],
        "properties": {
          "code": {
            "type": "string",
            "maxLength": 65536
          },
          "title": {
            "type": "string",
            "description": "Always provide a short, non-blank activity title in the user's language describing this call's intended operation, for example 'Read earlier group messages'. Describe the requested action, not an unverified result. Titles longer than 15 words are displayed with an ellipsis after the first 15 words. Missing or blank titles use the default display without blocking execution."
          },
          "timeoutMs": {
            "type": "integer",
            "minimum": 1000,
            "maximum": 60000
          },
          "reset": {
            "type": "boolean"
          }
        }
      }
    }
  ]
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
