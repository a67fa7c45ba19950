#include "app/agent_tools/dynamic_tools/agent_tool_descriptions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/agent_tools/web_research/request/web_research_tool_description.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using foundation::Json;

std::vector<std::string> memberNames(const Json& object) {
  std::vector<std::string> names;
  for (const auto& [name, value] : *object.ifObject()) names.push_back(name);
  return names;
}

// The function of a tool description: itself, or the one function of its namespace.
const Json& functionOf(const Json& toolDescription) {
  if (*toolDescription.findString("type") == "namespace") {
    const auto& tools = *toolDescription.find("tools")->ifArray();
    EXPECT_EQ(tools.size(), 1u);
    return tools.front();
  }
  return toolDescription;
}

TEST(AgentToolDescriptions, NamesAndShapesAreTheOnesTheRuntimeIsOffered) {
  struct Case {
    const Json& toolDescription;
    std::string type;
    std::string name;
    std::string function;
    std::vector<std::string> required;
  };
  const std::vector<Case> cases = {
      {webResearchToolDescription(), "namespace", "corvane_talvo_web", "run", {}},
      {imageGenerationToolDescription(), "function", "image_gen", "image_gen", {"prompt"}},
      {watchToolDescription(), "namespace", "corvane_talvo_watch", "wait", {"instruction", "sleepSeconds"}},
      {companionSuccessorToolDescription(), "function", "corvane_talvo_companion_attach_successor",
       "corvane_talvo_companion_attach_successor", {"windowId"}},
      {officeToolsDescription(), "function", "load_workspace_dependencies", "load_workspace_dependencies", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(*c.toolDescription.findString("type"), c.type) << c.name;
    EXPECT_EQ(*c.toolDescription.findString("name"), c.name);
    const auto& function = functionOf(c.toolDescription);
    EXPECT_EQ(*function.findString("type"), "function") << c.name;
    EXPECT_EQ(*function.findString("name"), c.function);
    ASSERT_NE(function.find("inputSchema"), nullptr) << c.name;
    const auto* required = function.find("inputSchema")->find("required");
    std::vector<std::string> names;
    if (required) {
      for (const auto& entry : *required->ifArray()) names.push_back(*entry.ifString());
    }
    EXPECT_EQ(names, c.required) << c.name;
  }
}

// One member of an operation's object: its name, type, description and, for a string, its choices.
struct Member {
  std::string name;
  std::string type;
  std::string description;
  std::vector<std::string> choices = {};
};

std::vector<std::string> textsOf(const Json* array) {
  std::vector<std::string> texts;
  if (!array) return texts;
  for (const auto& entry : *array->ifArray()) texts.push_back(*entry.ifString());
  return texts;
}

TEST(AgentToolDescriptions, TheWebToolSchemaDescribesEveryCommandAsOffered) {
  struct Command {
    std::string property;
    std::string description;
    std::vector<Member> members;
    std::vector<std::string> required;
  };
  const std::vector<Member> queryMembers = {
      {"domains", "array", "Whether to filter by a specific list of domains."},
      {"q", "string", "Search query."},
      {"recency", "integer", "Whether to filter by recency, as a number of recent days."},
  };
  const std::vector<Command> commands = {
      {"click", "Open links from previously opened pages.",
       {{"id", "integer", "Numbered link id to open."}, {"ref_id", "string", "Reference id containing the numbered link."}},
       {"id", "ref_id"}},
      {"finance", "Look up prices for the given stock symbols.",
       {{"market", "string", "ISO 3166-1 alpha-3 country code, \"OTC\", or \"\" for cryptocurrency."},
        {"ticker", "string", "Ticker symbol to look up."},
        {"type", "string", "Asset type to look up.", {"equity", "fund", "crypto", "index"}}},
       {"ticker", "type"}},
      {"find", "Find text patterns in pages.",
       {{"pattern", "string", "Text pattern to find."}, {"ref_id", "string", "Reference id or URL to search within."}},
       {"pattern", "ref_id"}},
      {"image_query", "Query the image search engine for a given list of queries.", queryMembers, {"q"}},
      {"open", "Open pages by reference id or URL.",
       {{"lineno", "integer", "Line number to position the page at."}, {"ref_id", "string", "Reference id or URL to open."}},
       {"ref_id"}},
      {"screenshot", "Take screenshots of PDF pages.",
       {{"pageno", "integer", "Zero-indexed PDF page number."}, {"ref_id", "string", "Reference id or URL to screenshot."}},
       {"pageno", "ref_id"}},
      {"search_query", "Query the internet search engine for a given list of queries.", queryMembers, {"q"}},
      {"sports", "Look up sports schedules and standings.",
       {{"date_from", "string", "Start date in YYYY-MM-DD format."},
        {"date_to", "string", "End date in YYYY-MM-DD format."},
        {"fn", "string", "Sports function to call.", {"schedule", "standings"}},
        {"league", "string", "League to look up.", {"nba", "wnba", "nfl", "nhl", "mlb", "epl", "ncaamb", "ncaawb", "ipl"}},
        {"locale", "string", "Locale for the lookup."},
        {"num_games", "integer", "Number of games to return."},
        {"opponent", "string", "Opponent to use with `team` when narrowing the lookup."},
        {"team", "string", "Team to look up, using the common 3 or 4 letter alias used in broadcasts."},
        {"tool", "string", "Tool name for sports requests.", {"sports"}}},
       {"fn", "league"}},
      {"time", "Get time for the given UTC offsets.", {{"utc_offset", "string", "UTC offset formatted like \"+03:00\"."}},
       {"utc_offset"}},
      {"weather", "Look up weather forecasts.",
       {{"duration", "integer", "Number of days to return. Defaults to 7."},
        {"location", "string", "Location in \"Country, Area, City\" format."},
        {"start", "string", "Start date in YYYY-MM-DD format. Defaults to today."}},
       {"location"}},
  };
  const auto& schema = webResearchInputSchema();
  EXPECT_EQ(&schema, functionOf(webResearchToolDescription()).find("inputSchema"));
  EXPECT_EQ(memberNames(schema), (std::vector<std::string>{"properties", "type"})) << "no required, no additionalProperties";
  EXPECT_EQ(*schema.findString("type"), "object");
  const auto& properties = *schema.find("properties");
  EXPECT_EQ(memberNames(properties),
            (std::vector<std::string>{"click", "finance", "find", "image_query", "open", "response_length", "screenshot",
                                      "search_query", "sports", "time", "weather"}));
  for (const auto& command : commands) {
    const auto& property = *properties.find(command.property);
    EXPECT_EQ(memberNames(property), (std::vector<std::string>{"description", "items", "type"})) << command.property;
    EXPECT_EQ(*property.findString("type"), "array");
    EXPECT_EQ(*property.findString("description"), command.description);
    const auto& items = *property.find("items");
    EXPECT_EQ(*items.findString("type"), "object") << command.property;
    EXPECT_EQ(textsOf(items.find("required")), command.required) << command.property;
    std::vector<std::string> names;
    for (const auto& member : command.members) {
      names.push_back(member.name);
      const auto* offered = items.find("properties")->find(member.name);
      ASSERT_NE(offered, nullptr) << command.property << "." << member.name;
      EXPECT_EQ(*offered->findString("type"), member.type) << command.property << "." << member.name;
      EXPECT_EQ(*offered->findString("description"), member.description) << command.property << "." << member.name;
      EXPECT_EQ(textsOf(offered->find("enum")), member.choices) << command.property << "." << member.name;
      if (member.name == "domains") {
        EXPECT_EQ(*offered->find("items"), Json(foundation::JsonObject{{"type", "string"}}));
      }
    }
    EXPECT_EQ(memberNames(*items.find("properties")), names) << command.property;
  }
  const auto& responseLength = *properties.find("response_length");
  EXPECT_EQ(*responseLength.findString("type"), "string");
  EXPECT_EQ(*responseLength.findString("description"), "Set the length of the response to be returned.");
  EXPECT_EQ(textsOf(responseLength.find("enum")), (std::vector<std::string>{"short", "medium", "long"}));
  EXPECT_EQ(*webResearchToolDescription().findString("description"), "Tools in the corvane_talvo_web namespace.");
}

// The description's sections, in order, between lines holding "---".
std::vector<std::string> sectionsOf(const std::string& text) {
  std::vector<std::string> sections;
  std::size_t start = 0;
  for (std::size_t separator; (separator = text.find("\n---\n", start)) != std::string::npos; start = separator + 5) {
    sections.push_back(text.substr(start, separator - start));
  }
  sections.push_back(text.substr(start));
  return sections;
}

TEST(AgentToolDescriptions, TheWebToolDescriptionHasItsSectionsAndBindingPhrases) {
  const std::string description = *functionOf(webResearchToolDescription()).findString("description");
  EXPECT_TRUE(description.starts_with("Tool for accessing the internet.\n"));
  const auto sections = sectionsOf(description);
  const std::vector<std::string> headings = {
      "## Examples of different commands available in this tool", "## Usage hints", "## Decision boundary",
      "## Citations", "## Special cases", "## Word limits", "## Corvane execution capabilities"};
  ASSERT_EQ(sections.size(), headings.size() + 1);
  for (std::size_t index = 0; index < headings.size(); ++index) {
    EXPECT_TRUE(sections[index + 1].starts_with("\n" + headings[index] + "\n")) << headings[index];
  }
  const std::vector<std::pair<std::size_t, std::string>> phrases = {
      {1, "Searches the internet for a given query (and optionally with a domain or recency filter)"},
      {1, R"({"image_query":[{"q": "waterfalls"}]})"},
      {1, R"("ref_id": "turn0search0")"},
      {1, R"("lineno": 120)"},
      {1, R"({"click": [{"ref_id": "turn0fetch3", "id": 17}]})"},
      {1, R"("ref_id": "turn1view0", "pageno": 3)"},
      {1, R"("market":"USA")"},
      {1, R"("type":"crypto","market":"")"},
      {1, R"({"weather":[{"location":"San Francisco, CA"}]})"},
      {1, R"("fn":"standings","league":"nfl")"},
      {1, R"({"time":[{"utc_offset":"+03:00"}]})"},
      {2, "Only write required parameters; do not write empty lists or nulls where they could be omitted."},
      {2, "`search_query`: at most 4 queries. For 4 queries, explicitly set `response_length` to `medium` or `long`; "
          "`short` or omission is invalid."},
      {2, R"({"search_query": [{"q": ""}]})"},
      {3, "a small (>10%) chance it has changed"},
      {3, "<situations_where_you_must_browse_the_internet>"},
      {3, "</situations_where_you_must_browse_the_internet>"},
      {4, "`turn2search5`"},
      {5, "DovuVE"},
      {6, "[wordlim N]"},
  };
  for (const auto& [section, phrase] : phrases) EXPECT_NE(sections[section].find(phrase), std::string::npos) << phrase;
  EXPECT_EQ(sections[7],
            "\n## Corvane execution capabilities\n\nThis tool uses Corvane public search and static source reading. If a "
            "page cannot be opened or its content cannot be retrieved with this tool, you may use an available Browser "
            "tool to access it. Choose that tool explicitly from the returned evidence; failed retrieval does not "
            "establish that the information is absent. Weather, sports and finance operations return source evidence, "
            "not a normalized live data feed. Image search discovers image URLs on source pages; open a selected image "
            "to verify its pixels. Search snippets, publication or modification dates, HTTP cache dates and event times "
            "are distinct evidence; read the source when a conclusion depends on them.");
}

TEST(AgentToolDescriptions, TheImageToolOffersExactlyTheArgumentsItAccepts) {
  const auto& schema = *imageGenerationToolDescription().find("inputSchema");
  const auto& properties = *schema.find("properties");
  EXPECT_EQ(memberNames(properties), (std::vector<std::string>{"prompt", "referenced_image_paths"}));
  const auto& prompt = *properties.find("prompt");
  EXPECT_EQ(*prompt.find("minLength"), Json(1));
  EXPECT_EQ(*prompt.find("maxLength"), Json(32000));
  const auto& paths = *properties.find("referenced_image_paths");
  EXPECT_EQ(*paths.find("maxItems"), Json(16));
  EXPECT_EQ(*paths.find("items"), foundation::readJson(R"({"type": "string", "minLength": 1, "pattern": "^/"})").value());
  EXPECT_EQ(*schema.find("additionalProperties"), Json(false));
}

TEST(AgentToolDescriptions, TheImageToolSaysWhatIsUploadedAndWhatComesBack) {
  const auto description = std::string(*imageGenerationToolDescription().findString("description"));
  EXPECT_EQ(description.size(), 2065u);
  EXPECT_EQ(description.find('\n'), std::string::npos) << "one paragraph";
  for (const char* phrase : {"using up to 16 local reference images",
                             "a flat object with a required plain-text prompt and an optional referenced_image_paths "
                             "array of absolute file paths",
                             "Draw a blue bird on a white background", "screenshot.png",
                             "Only files explicitly listed there are uploaded", "Files above 8 MiB are handled internally",
                             "Uploads must be below 50 MB per file.", "without adding image pixels to model context",
                             "especially exact text and numbers", "status=responseAvailable",
                             "because of local parsing incompatibility", "Actual service errors are returned as errors."}) {
    EXPECT_NE(description.find(phrase), std::string::npos) << phrase;
  }
}

TEST(AgentToolDescriptions, TheSuccessorToolOffersExactlyTheWindowNumbersItAccepts) {
  const auto& schema = *companionSuccessorToolDescription().find("inputSchema");
  EXPECT_EQ(*schema.find("properties"),
            foundation::readJson(R"({"windowId": {"type": "integer", "minimum": 1, "maximum": 4294967295}})").value());
  EXPECT_EQ(*schema.find("additionalProperties"), Json(false));
}

}  // namespace
}  // namespace wayfern
