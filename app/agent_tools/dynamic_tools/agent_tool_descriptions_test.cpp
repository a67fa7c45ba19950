#include "app/agent_tools/dynamic_tools/agent_tool_descriptions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(AgentToolDescriptions, TheWebToolOffersEveryCommandWithItsRequiredFields) {
  const auto& schema = *functionOf(webResearchToolDescription()).find("inputSchema");
  const auto& properties = *schema.find("properties");
  EXPECT_EQ(memberNames(properties),
            (std::vector<std::string>{"click", "finance", "find", "image_query", "open", "response_length", "screenshot",
                                      "search_query", "sports", "time", "weather"}));
  const std::vector<std::pair<std::string, Json>> required = {
      {"click", Json(foundation::JsonArray{"id", "ref_id"})},
      {"finance", Json(foundation::JsonArray{"ticker", "type"})},
      {"find", Json(foundation::JsonArray{"pattern", "ref_id"})},
      {"image_query", Json(foundation::JsonArray{"q"})},
      {"open", Json(foundation::JsonArray{"ref_id"})},
      {"screenshot", Json(foundation::JsonArray{"pageno", "ref_id"})},
      {"search_query", Json(foundation::JsonArray{"q"})},
      {"sports", Json(foundation::JsonArray{"fn", "league"})},
      {"time", Json(foundation::JsonArray{"utc_offset"})},
      {"weather", Json(foundation::JsonArray{"location"})},
  };
  for (const auto& [command, fields] : required) {
    EXPECT_EQ(*properties.find(command)->find("items")->find("required"), fields) << command;
  }
  EXPECT_EQ(*properties.find("response_length")->find("enum"), Json(foundation::JsonArray{"short", "medium", "long"}));
  EXPECT_EQ(schema.find("required"), nullptr) << "every command is optional";
  EXPECT_TRUE(functionOf(webResearchToolDescription()).findString("description")->starts_with("Tool for accessing the internet."));
  EXPECT_EQ(*imageGenerationToolDescription().find("inputSchema")->find("properties")->find("referenced_image_paths")->find("maxItems"),
            Json(16));
}

TEST(AgentToolDescriptions, TheSuccessorToolOffersExactlyTheWindowNumbersItAccepts) {
  const auto& schema = *companionSuccessorToolDescription().find("inputSchema");
  EXPECT_EQ(*schema.find("properties"),
            foundation::readJson(R"({"windowId": {"type": "integer", "minimum": 1, "maximum": 4294967295}})").value());
  EXPECT_EQ(*schema.find("additionalProperties"), Json(false));
}

}  // namespace
}  // namespace wayfern
