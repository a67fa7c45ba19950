#include "app/agent_tools/dynamic_tools/agent_tool_descriptions.hpp"

#include <string>

#include "foundation/contract/contract_violation.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

// The constants below are ours and always parse: a failure is a programming error.
foundation::Json parsedToolDescription(std::string_view name, std::string_view text) {
  auto parsed = foundation::readJson(text);
  if (!parsed) foundation::contractViolation("the tool description of \"" + std::string(name) + "\" does not parse");
  return std::move(*parsed);
}

constexpr std::string_view kWebResearchText = R"json({
  "type": "namespace",
  "name": "corvane_talvo_web",
  "description": "Tools in the corvane_talvo_web namespace.",
  "tools": [{
    "type": "function",
    "name": "run",
    "description": "Tool for accessing the internet.\n\n## Examples\n- Search: {\"search_query\": [{\"q\": \"city council meeting schedule\"}]}\n- Images: {\"image_query\": [{\"q\": \"harbor lighthouse at dusk\"}]}\n- Open a result: {\"open\": [{\"ref_id\": \"turn0search0\"}]}\n- Follow a link: {\"click\": [{\"ref_id\": \"turn0fetch3\", \"id\": 17}]}\n- Find text: {\"find\": [{\"ref_id\": \"turn0fetch3\", \"pattern\": \"opening hours\"}]}\n- PDF page: {\"screenshot\": [{\"ref_id\": \"turn1view0\", \"pageno\": 0}]}\n- Finance: {\"finance\": [{\"ticker\": \"ACME\", \"type\": \"equity\", \"market\": \"USA\"}]}\n- Weather: {\"weather\": [{\"location\": \"Country, Area, City\"}]}\n- Sports: {\"sports\": [{\"tool\": \"sports\", \"fn\": \"schedule\", \"league\": \"nba\"}]}\n- Time: {\"time\": [{\"utc_offset\": \"+03:00\"}]}\n\n## Usage\n- Combine several commands in one call.\n- Use `response_length` to ask for shorter or longer results.\n- Write only the parameters that are required or that you need.\n- `search_query`: at most 4 queries; with 4 queries `response_length` must be \"medium\" or \"long\".\n- If you called the tool by accident, send an empty query.\n\n## When to browse\nFollow the user's explicit request to search or not to search. Otherwise browse whenever the information may have changed since your training: news, prices, schedules, availability, laws and rules, software versions, niche or local facts, and advice where a mistake would be costly.\n\n## Citations\nResults carry reference ids such as turn2search5. They are for tool calls only and are never shown to the user. Cite with markdown links placed next to the claim they support.\n\n## Special cases\n- Answer technical questions from primary sources (official documentation, specifications, release notes).\n- Questions about the runtime's own vendor and its products: answer from the local environment first.\n\n## Word limits\nQuote at most 25 words from one source, 10 words for song lyrics. A source may carry a label [wordlim N] with its own limit; the default is 200 words of paraphrase per source.\n\n## Corvane execution capabilities\nThis tool searches the public web and reads static pages. A page it cannot read may be opened with an available browser tool. Weather, sports and finance answers are evidence from sources, not live feeds. Image search finds image URLs; open an image to verify what it shows.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "click": {"type": "array", "description": "Open links from previously opened pages.", "items": {"type": "object", "properties": {"id": {"type": "integer", "description": "Numbered link id to open."}, "ref_id": {"type": "string", "description": "Reference id containing the numbered link."}}, "required": ["id", "ref_id"]}},
        "finance": {"type": "array", "description": "Look up prices of equities, funds, cryptocurrencies and indexes.", "items": {"type": "object", "properties": {"market": {"type": "string", "description": "ISO 3166-1 alpha-3 country code, \"OTC\", or the empty string for cryptocurrency."}, "ticker": {"type": "string"}, "type": {"type": "string", "enum": ["equity", "fund", "crypto", "index"]}}, "required": ["ticker", "type"]}},
        "find": {"type": "array", "description": "Find text patterns in pages.", "items": {"type": "object", "properties": {"pattern": {"type": "string"}, "ref_id": {"type": "string", "description": "Reference id or URL to search within."}}, "required": ["pattern", "ref_id"]}},
        "image_query": {"type": "array", "description": "Query the image search engine for a given list of queries.", "items": {"type": "object", "properties": {"domains": {"type": "array", "items": {"type": "string"}}, "q": {"type": "string"}, "recency": {"type": "integer", "description": "Number of recent days."}}, "required": ["q"]}},
        "open": {"type": "array", "description": "Open pages by reference id or URL.", "items": {"type": "object", "properties": {"lineno": {"type": "integer", "description": "Line number to position the page at."}, "ref_id": {"type": "string"}}, "required": ["ref_id"]}},
        "response_length": {"type": "string", "enum": ["short", "medium", "long"]},
        "screenshot": {"type": "array", "description": "Take screenshots of PDF pages.", "items": {"type": "object", "properties": {"pageno": {"type": "integer", "description": "Zero-indexed PDF page number."}, "ref_id": {"type": "string"}}, "required": ["pageno", "ref_id"]}},
        "search_query": {"type": "array", "description": "Query the internet search engine for a given list of queries.", "items": {"type": "object", "properties": {"domains": {"type": "array", "items": {"type": "string"}}, "q": {"type": "string"}, "recency": {"type": "integer", "description": "Number of recent days."}}, "required": ["q"]}},
        "sports": {"type": "array", "description": "Look up schedules and standings.", "items": {"type": "object", "properties": {"date_from": {"type": "string", "description": "YYYY-MM-DD"}, "date_to": {"type": "string", "description": "YYYY-MM-DD"}, "fn": {"type": "string", "enum": ["schedule", "standings"]}, "league": {"type": "string", "enum": ["nba", "wnba", "nfl", "nhl", "mlb", "epl", "ncaamb", "ncaawb", "ipl"]}, "locale": {"type": "string"}, "num_games": {"type": "integer"}, "opponent": {"type": "string"}, "team": {"type": "string", "description": "The team's 3 or 4 letter broadcast alias."}, "tool": {"type": "string", "enum": ["sports"]}}, "required": ["fn", "league"]}},
        "time": {"type": "array", "description": "Get time for the given UTC offsets.", "items": {"type": "object", "properties": {"utc_offset": {"type": "string", "description": "Formatted like \"+03:00\"."}}, "required": ["utc_offset"]}},
        "weather": {"type": "array", "description": "Look up weather forecasts.", "items": {"type": "object", "properties": {"duration": {"type": "integer", "description": "Days; 7 when left out."}, "location": {"type": "string", "description": "Country, Area, City"}, "start": {"type": "string", "description": "YYYY-MM-DD; today when left out."}}, "required": ["location"]}}
      }
    }
  }]
})json";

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

const foundation::Json& webResearchToolDescription() {
  static const foundation::Json toolDescription = parsedToolDescription(kWebResearchNamespace, kWebResearchText);
  return toolDescription;
}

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
