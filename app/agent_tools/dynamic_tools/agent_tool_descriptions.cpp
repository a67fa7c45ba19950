#include "app/agent_tools/dynamic_tools/agent_tool_descriptions.hpp"

#include "app/agent_tools/dynamic_tools/parsed_tool_description.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kImageGenerationText = R"json({
  "type": "function",
  "name": "image_gen",
  "description": "Generates one image from text, or edits images using up to 16 local reference images. Arguments are a flat object with a required plain-text prompt and an optional referenced_image_paths array of absolute file paths. Generation example: {\"prompt\": \"Draw a blue bird on a white background\"}. Editing example: {\"prompt\": \"Translate the screenshot labels into English and preserve the layout\", \"referenced_image_paths\": [\"/home/user/Pictures/screenshot.png\"]}. Keep both fields at the top level; never put a parameter object or serialized JSON inside prompt. Omit referenced_image_paths, or pass an empty array, only for text-only generation. An edit always lists the image's path in referenced_image_paths. Only files explicitly listed there are uploaded: images visible in chat, attachments and previously viewed images are not included automatically, and mentioning an image or its path in the prompt does not attach it. If you do not know the path of an image to edit, obtain it before calling. When correcting invalid arguments, keep the reference paths of an edit in the call: removing them turns the edit into text-only generation. References may be readable local PNG, JPEG or WebP files selected for the task; they need not be chat attachments. Files above 8 MiB are handled internally: PNG is optimized losslessly when a smaller copy can be produced, JPEG and WebP stay unchanged, and no compression option or user confirmation is needed. Uploads must be below 50 MB per file. Normal success returns a saved PNG path and metadata without adding image pixels to model context; referenceProcessing lists the inputs actually prepared for upload, and an empty array means no reference image was supplied. Inspect the saved image before judging whether an edit succeeded, especially exact text and numbers. If a successful response cannot be parsed locally, the tool returns status=responseAvailable, a description and responseFilePath; read that file instead of regenerating because of local parsing incompatibility. Actual service errors are returned as errors.",
  "inputSchema": {
    "type": "object",
    "properties": {
      "prompt": {"description": "Plain-text generation or editing instructions. Pass a string, never an object containing tool arguments.", "type": "string", "minLength": 1, "maxLength": 32000},
      "referenced_image_paths": {"description": "Required for editing an existing image; optional only for text-only generation. Absolute local PNG/JPEG/WebP paths in input order. Chat images are not attached automatically. Omit or pass [] only to generate without reference images. Keep this array beside prompt, never inside it.", "type": "array", "items": {"type": "string", "minLength": 1, "pattern": "^/"}, "maxItems": 16}
    },
    "required": ["prompt"],
    "additionalProperties": false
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
  "description": "Read the App-prepared local Office workspace dependency state and absolute paths for bundled Node.js, Python, libraries, the shared launcher and Word, Excel and PowerPoint skills. App startup prepares the signed environment in the background. Read the matching enabled Skill before authoring. This read-only query does not download, install, repair, wait for preparation, read or edit user documents, open Microsoft apps or choose a document workflow. Preparing, cancelled and failed states return evidence for a model decision; no alternate runtime or automatic replay.",
  "inputSchema": {"type": "object", "properties": {}, "additionalProperties": false}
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
