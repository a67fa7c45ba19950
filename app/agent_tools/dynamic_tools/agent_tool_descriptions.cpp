#include "app/agent_tools/dynamic_tools/agent_tool_descriptions.hpp"

#include "app/agent_tools/dynamic_tools/parsed_tool_description.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kImageGenerationText = R"json({
  "type": "function",
  "name": "image_gen",
  "description": "Generates an image from a text prompt, or edits the given reference images. The image is saved and shown to the user.",
  "inputSchema": {
    "type": "object",
    "properties": {
      "prompt": {"type": "string", "description": "What the image shows, or how to change the reference images."},
      "referenced_image_paths": {"type": "array", "items": {"type": "string"}, "maxItems": 16, "description": "Absolute paths of local images to edit or take after."}
    },
    "required": ["prompt"]
  }
})json";

constexpr std::string_view kWatchText = R"json({
  "type": "namespace",
  "name": "corvane_talvo_watch",
  "description": "Pause the current agent turn without observing or acting. The model owns every decision before and after the wait.",
  "tools": [{
    "type": "function",
    "name": "wait",
    "description": "For a user-requested wait or monitor, sleep for a bounded interval and return the supplied natural-language instruction verbatim as the only successful text result. A clear request needs no separate confirmation of the instruction; tell/notify me defaults to a reply in this conversation. Retain the authorized scope when continuing, incorporate user corrections and explicitly select the next interval. This method does not observe a target, evaluate a condition, act, loop, or finish.",
    "inputSchema": {
      "type": "object",
      "required": ["instruction", "sleepSeconds"],
      "additionalProperties": false,
      "properties": {
        "instruction": {"type": "string", "minLength": 1, "maxLength": 16000, "description": "A concise instruction derived from the user's request: target, condition, authorized consequence/destination, cadence and stop conditions. This text does not grant new authority."},
        "sleepSeconds": {"type": "integer", "minimum": 1, "maximum": 86400, "description": "This call's exact wait in seconds, selected within the requested cadence or a reasonable model-selected interval when unspecified."}
      }
    }
  }]
})json";

constexpr std::string_view kCompanionSuccessorText = R"json({
  "type": "function",
  "name": "corvane_talvo_companion_attach_successor",
  "description": "Reopen this thread's Companion on a visible window of the same application after the window it was attached to closed or was replaced, for example by a click, navigation, or an open command. Pass the new windowId from the window list. Fails unless the previously bound window is confirmed closed.",
  "inputSchema": {"type": "object", "properties": {"windowId": {"type": "integer", "minimum": 1, "maximum": 4294967295}}, "required": ["windowId"], "additionalProperties": false}
})json";

constexpr std::string_view kOfficeToolsText = R"json({
  "type": "function",
  "name": "load_workspace_dependencies",
  "description": "Loads the built-in office document tools into the workspace before working on documents, spreadsheets or presentations.",
  "inputSchema": {"type": "object", "properties": {}}
})json";

}  // namespace

const foundation::Json& imageGenerationToolDescription() {
  static const foundation::Json toolDescription = parsedToolDescription(kImageGenerationTool, kImageGenerationText);
  return toolDescription;
}

const foundation::Json& watchToolDescription() {
  static const foundation::Json toolDescription = parsedToolDescription(kWatchNamespace, kWatchText);
  return toolDescription;
}

const foundation::Json& companionSuccessorToolDescription() {
  static const foundation::Json toolDescription = parsedToolDescription(kCompanionSuccessorTool, kCompanionSuccessorText);
  return toolDescription;
}

const foundation::Json& officeToolsDescription() {
  static const foundation::Json toolDescription = parsedToolDescription(kOfficeToolsTool, kOfficeToolsText);
  return toolDescription;
}

}  // namespace wayfern
