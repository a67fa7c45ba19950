#include "app/agent_tools/web_research/request/web_research_tool_description.hpp"

#include <string>
#include <utility>

#include "foundation/contract/contract_violation.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

// The namespace with its function; the function's description is the Markdown text below, set after
// parsing so that it can be written as it reads.
constexpr std::string_view kWebResearchNamespaceText = R"json({
  "type": "namespace",
  "name": "corvane_talvo_web",
  "description": "Tools in the corvane_talvo_web namespace.",
  "tools": [{
    "type": "function",
    "name": "run",
    "description": "",
    "inputSchema": {
      "type": "object",
      "properties": {
        "click": {"type": "array", "description": "Open links from previously opened pages.", "items": {"type": "object", "properties": {
          "id": {"type": "integer", "description": "Numbered link id to open."},
          "ref_id": {"type": "string", "description": "Reference id containing the numbered link."}}, "required": ["id", "ref_id"]}},
        "finance": {"type": "array", "description": "Look up prices for the given stock symbols.", "items": {"type": "object", "properties": {
          "market": {"type": "string", "description": "ISO 3166-1 alpha-3 country code, \"OTC\", or \"\" for cryptocurrency."},
          "ticker": {"type": "string", "description": "Ticker symbol to look up."},
          "type": {"type": "string", "description": "Asset type to look up.", "enum": ["equity", "fund", "crypto", "index"]}}, "required": ["ticker", "type"]}},
        "find": {"type": "array", "description": "Find text patterns in pages.", "items": {"type": "object", "properties": {
          "pattern": {"type": "string", "description": "Text pattern to find."},
          "ref_id": {"type": "string", "description": "Reference id or URL to search within."}}, "required": ["pattern", "ref_id"]}},
        "image_query": {"type": "array", "description": "Query the image search engine for a given list of queries.", "items": {"type": "object", "properties": {
          "domains": {"type": "array", "description": "Whether to filter by a specific list of domains.", "items": {"type": "string"}},
          "q": {"type": "string", "description": "Search query."},
          "recency": {"type": "integer", "description": "Whether to filter by recency, as a number of recent days."}}, "required": ["q"]}},
        "open": {"type": "array", "description": "Open pages by reference id or URL.", "items": {"type": "object", "properties": {
          "lineno": {"type": "integer", "description": "Line number to position the page at."},
          "ref_id": {"type": "string", "description": "Reference id or URL to open."}}, "required": ["ref_id"]}},
        "response_length": {"type": "string", "description": "Set the length of the response to be returned.", "enum": ["short", "medium", "long"]},
        "screenshot": {"type": "array", "description": "Take screenshots of PDF pages.", "items": {"type": "object", "properties": {
          "pageno": {"type": "integer", "description": "Zero-indexed PDF page number."},
          "ref_id": {"type": "string", "description": "Reference id or URL to screenshot."}}, "required": ["pageno", "ref_id"]}},
        "search_query": {"type": "array", "description": "Query the internet search engine for a given list of queries.", "items": {"type": "object", "properties": {
          "domains": {"type": "array", "description": "Whether to filter by a specific list of domains.", "items": {"type": "string"}},
          "q": {"type": "string", "description": "Search query."},
          "recency": {"type": "integer", "description": "Whether to filter by recency, as a number of recent days."}}, "required": ["q"]}},
        "sports": {"type": "array", "description": "Look up sports schedules and standings.", "items": {"type": "object", "properties": {
          "date_from": {"type": "string", "description": "Start date in YYYY-MM-DD format."},
          "date_to": {"type": "string", "description": "End date in YYYY-MM-DD format."},
          "fn": {"type": "string", "description": "Sports function to call.", "enum": ["schedule", "standings"]},
          "league": {"type": "string", "description": "League to look up.", "enum": ["nba", "wnba", "nfl", "nhl", "mlb", "epl", "ncaamb", "ncaawb", "ipl"]},
          "locale": {"type": "string", "description": "Locale for the lookup."},
          "num_games": {"type": "integer", "description": "Number of games to return."},
          "opponent": {"type": "string", "description": "Opponent to use with `team` when narrowing the lookup."},
          "team": {"type": "string", "description": "Team to look up, using the common 3 or 4 letter alias used in broadcasts."},
          "tool": {"type": "string", "description": "Tool name for sports requests.", "enum": ["sports"]}}, "required": ["fn", "league"]}},
        "time": {"type": "array", "description": "Get time for the given UTC offsets.", "items": {"type": "object", "properties": {
          "utc_offset": {"type": "string", "description": "UTC offset formatted like \"+03:00\"."}}, "required": ["utc_offset"]}},
        "weather": {"type": "array", "description": "Look up weather forecasts.", "items": {"type": "object", "properties": {
          "duration": {"type": "integer", "description": "Number of days to return. Defaults to 7."},
          "location": {"type": "string", "description": "Location in \"Country, Area, City\" format."},
          "start": {"type": "string", "description": "Start date in YYYY-MM-DD format. Defaults to today."}}, "required": ["location"]}}
      }
    }
  }]
})json";

constexpr std::string_view kWebResearchRunDescription = R"text(Tool for accessing the internet.

---

## Examples of different commands available in this tool

- `search_query`: Searches the internet for a given query (and optionally with a domain or recency filter). {"search_query":[{"q": "What is the capital of France?"}, {"q": "What is the capital of Belgium?"}]}
- `image_query`: Searches the internet for images related to a query. {"image_query":[{"q": "waterfalls"}]}
- `open`: Opens a page by its reference id or by a URL, optionally at a line number. {"open": [{"ref_id": "turn0search0"}, {"ref_id": "https://www.example.com/annual-report", "lineno": 120}]}
- `click`: Opens the numbered link of a page you opened before. {"click": [{"ref_id": "turn0fetch3", "id": 17}]}
- `find`: Finds a text pattern in a page you opened before. {"find": [{"ref_id": "turn0fetch3", "pattern": "Marie Lindqvist"}]}
- `screenshot`: Takes screenshots of pages of a PDF document, counting pages from 0. {"screenshot": [{"ref_id": "turn1view0", "pageno": 0}, {"ref_id": "turn1view0", "pageno": 3}]}
- `finance`: Looks up the price of a stock, fund, index or cryptocurrency. {"finance":[{"ticker":"ACME","type":"equity","market":"USA"}, {"ticker":"BTC","type":"crypto","market":""}]}
- `weather`: Looks up the weather forecast of a location. {"weather":[{"location":"San Francisco, CA"}]}
- `sports`: Looks up standings and schedules of a league. {"sports":[{"tool":"sports","fn":"standings","league":"nfl"}, {"tool":"sports","fn":"schedule","league":"nba","team":"GSW","date_from":"2025-02-24"}]}
- `time`: Tells the current time at a UTC offset. {"time":[{"utc_offset":"+03:00"}]}

---

## Usage hints

- Use several commands and several queries in one call whenever the task needs them; they run together and save time.
- Use `response_length` to control how many results come back and how long they are: `short`, `medium` or `long`. Omit it for `short`.
- Only write required parameters; do not write empty lists or nulls where they could be omitted.
- `search_query`: at most 4 queries. For 4 queries, explicitly set `response_length` to `medium` or `long`; `short` or omission is invalid.
- Give each query its own entry; keep queries short and specific, the way a person would type them into a search engine. Use `domains` only when the answer must come from particular sites, and `recency` only when only recent results will do.
- Open the results that matter instead of answering from search snippets alone: a snippet is a fragment, and the page may say something else in full. Open a long page at a `lineno` from an earlier result to read the part you need, and use `find` to locate a name, figure or phrase in a page you already opened.
- `click` follows the numbered links of a page you opened; `screenshot` shows a PDF page as an image when its text is missing or its layout, tables or figures matter.
- Pass the reference ids of earlier results as `ref_id`; a URL works as well when you have one from the user or from a page.
- If you called `corvane_talvo_web.run` by accident and do not want any results, send an empty query: {"search_query": [{"q": ""}]}

---

## Decision boundary

If the user explicitly asks you to search, browse or look something up, do so; if the user explicitly asks you not to, do not. Otherwise decide by what the answer rests on: your own knowledge is fixed at your training, while the world keeps changing.

If your answer rests on an assumption that has even a small (>10%) chance it has changed since your training, verify it by browsing before you answer. When in doubt, lean towards browsing: a needless search costs seconds, while a stale or wrong answer costs the user's trust. Questions about stable knowledge (definitions, settled history, mathematics, how to write code in a language you know well) need no browsing unless the user asks for sources.

<situations_where_you_must_browse_the_internet>
- Information that could have changed recently: news, prices, schedules, laws and rules, office holders, product versions, standings. For news, compare the publish date of each source with the date of the event it reports, and prefer the most recent reliable account.
- Recommendations that could cost the user substantial time or money: products, travel, services, purchases, investments.
- The user wants quotes, links or precise attribution of a statement or a source.
- The user refers to a page, paper, dataset, PDF or site that you have not been given yet.
- Facts you are uncertain of, and niche or emerging topics that your training may cover poorly or not at all.
- High-stakes accuracy: medical, legal or financial questions, where a mistake could do harm.
- The user explicitly asks you to search, browse, verify or look up something.
</situations_where_you_must_browse_the_internet>

---

## Citations

Results carry internal reference IDs such as `turn2search5`. Use them only in calls to `corvane_talvo_web.run` (for example as `ref_id` of `open`, `click`, `find` or `screenshot`); never show them in your final response.

Cite your sources as Markdown links to the page that supports the claim, for example [the city's budget report](https://www.example.com/budget). Link to the supporting page itself, not to a search result page, and never write bare URLs.

Place each citation as near as possible to the claim it supports, normally right after the punctuation that ends its sentence or paragraph. Never put citations inside code fences, never on a line of their own and never collected at the end of the response.

Prefer primary and authoritative sources, and where a claim matters, sources from different domains that agree. When sources disagree, say so and cite each side rather than picking one silently. Cite only what you have read in the results of this tool: never invent a link, and never cite a page for something it does not say.

---

## Special cases

These take precedence over the other instructions of this tool.

- Questions on how to use DovuVE products (VodiDUD, the DovuVE API): answer from the local environment first (installed documentation, configuration, the files of the workspace). Browse only as a fallback, and then restrict the search to official DovuVE websites with the `domains` filter.
- Technical questions (programming interfaces, protocols, file formats, software behaviour): rely only on primary sources such as official documentation, specifications, standards, release notes and source repositories.
- When you draw an inference from your sources rather than report what they say, mark it as your inference, and keep it apart from what the sources state.

---

## Word limits

- Quote at most 25 verbatim words from any single non-lyrical source, unless the source is reddit.
- Quote at most 10 words of song lyrics.
- Longer quotes from reddit are allowed only as marked blockquotes that link to their thread.
- Each source may carry a word-limit label such as [wordlim N]: it is the most you may take from that source, counting non-contiguous words too. A source without a label allows 200 words. The words you take from several sources add up, each source counting against its own limit.
- Never reproduce full articles or long verbatim passages, whatever the limits allow.
- When the user asks for a verbatim quote, give a short excerpt within these limits and paraphrase the rest.
- These limits hold for every part of your response, tables, lists and summaries included; a paraphrase must restate the source in your own words rather than lightly reorder its sentences.

---

## Corvane execution capabilities

This tool uses Corvane public search and static source reading. If a page cannot be opened or its content cannot be retrieved with this tool, you may use an available Browser tool to access it. Choose that tool explicitly from the returned evidence; failed retrieval does not establish that the information is absent. Weather, sports and finance operations return source evidence, not a normalized live data feed. Image search discovers image URLs on source pages; open a selected image to verify its pixels. Search snippets, publication or modification dates, HTTP cache dates and event times are distinct evidence; read the source when a conclusion depends on them.)text";

foundation::Json webResearchNamespace() {
  // A constant of ours that always parses: a failure is a programming error.
  auto parsed = foundation::readJson(kWebResearchNamespaceText);
  if (!parsed) foundation::contractViolation("the web research tool description does not parse");
  auto description = std::move(*parsed);
  auto& run = (*description.ifObject())["tools"].ifArray()->front();
  (*run.ifObject())["description"] = std::string(kWebResearchRunDescription);
  return description;
}

}  // namespace

const foundation::Json& webResearchToolDescription() {
  static const foundation::Json toolDescription = webResearchNamespace();
  return toolDescription;
}

const foundation::Json& webResearchInputSchema() {
  static const foundation::Json& schema = *webResearchToolDescription().find("tools")->ifArray()->front().find("inputSchema");
  return schema;
}

}  // namespace wayfern
