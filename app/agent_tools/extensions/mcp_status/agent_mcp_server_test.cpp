#include "app/agent_tools/extensions/mcp_status/agent_mcp_server.hpp"

#include <gtest/gtest.h>

#include "app/agent_tools/extensions/mcp_status/agent_mcp_resource_read_result.hpp"
#include "foundation/testing/parsed_json.hpp"
#include "foundation/text/base64.hpp"

namespace wayfern {
namespace {

using testing::parsedJson;

std::string serverEntry(std::string_view extraMembers, std::string_view tools = "{}", std::string_view resources = "[]",
                        std::string_view templates = "[]") {
  return std::string(R"({"name": "docs", "authStatus": "oAuth", "resources": )") + std::string(resources) +
         R"(, "resourceTemplates": )" + std::string(templates) + R"(, "tools": )" + std::string(tools) +
         std::string(extraMembers) + "}";
}

TEST(AgentMcpServerParseTest, ServerEntriesAreTakenWholeOrRefused) {
  const struct {
    std::string entry;
    bool valid;
  } cases[] = {
      {serverEntry(""), true},
      {"{}", false},
      {"[]", false},
      {R"({"name": "docs", "authStatus": "oAuth", "resources": [], "tools": {}})", false},
      {R"({"name": "docs", "authStatus": "oAuth", "resources": [], "resourceTemplates": [], "tools": []})", false},
      {R"({"name": "", "authStatus": "oAuth", "resources": [], "resourceTemplates": [], "tools": {}})", false},
      {R"({"name": "docs", "authStatus": null, "resources": [], "resourceTemplates": [], "tools": {}})", false},
      {serverEntry("", R"({"search": {"name": "find"}})"), false},
      {serverEntry("", R"({"search": {"name": ""}})"), false},
      {serverEntry("", R"({"search": {}})"), false},
      {serverEntry("", R"({"search": {"name": "search", "title": 5}})"), true},
      {serverEntry(R"(, "pluginId": null)"), true},
      {serverEntry(R"(, "pluginId": "")"), false},
      {serverEntry(R"(, "pluginId": 4)"), false},
      {serverEntry(R"(, "serverInfo": {})"), false},
      {serverEntry(R"(, "serverInfo": "docs")"), false},
      {serverEntry(R"(, "serverInfo": {"name": "d", "version": "1", "websiteUrl": 3})"), true},
      {serverEntry(R"(, "serverInfo": {"name": "d"})"), false},
      {serverEntry("", "{}", R"([{"uri": "file:///a"}])"), false},
      {serverEntry("", "{}", R"([{"uri": "file:///a", "name": "a"}, {}])"), false},
      {serverEntry("", "{}", "[]", R"([{"uriTemplate": "file:///{x}", "name": ""}])"), false},
      {serverEntry("", "{}", "[]", R"([{"uriTemplate": "file:///{x}", "name": "x", "title": []}])"), true},
      {serverEntry(R"(, "somethingNew": [1, 2])"), true},
  };
  for (const auto& test : cases) {
    const auto server = AgentMcpServer::parse(parsedJson(test.entry));
    EXPECT_EQ(server.has_value(), test.valid) << test.entry;
    if (!server) {
      EXPECT_EQ(server.error(), AgentExtensionSettingsFailure::responseInvalid("mcpServerStatusList"));
    }
  }
}

TEST(AgentMcpServerParseTest, FieldsAreReadStrictlyOrLenientlyAsTheyIdentifyOrDescribe) {
  const auto server = AgentMcpServer::parse(parsedJson(R"({
      "name": "docs", "authStatus": "OAuth", "pluginId": "plugin-1",
      "serverInfo": {"name": "Docs", "version": "2.0", "title": "", "websiteUrl": 7},
      "tools": {"beta": {"name": "beta"}, "Alpha": {"name": "Alpha", "title": 5}, "alpha": {"name": "alpha", "description": "d"}},
      "resources": [{"uri": "file:///a", "name": "a", "size": 12.5}, {"uri": "file:///a", "name": "a", "size": 12},
                    {"uri": "file:///b", "name": "b", "size": "12", "mimeType": "text/plain"}],
      "resourceTemplates": [{"uriTemplate": "file:///{x}", "name": "x"}]})"));
  ASSERT_TRUE(server);
  EXPECT_EQ(server->pluginID, "plugin-1");
  EXPECT_EQ(server->information, (AgentMcpServerInformation{"Docs", "", "2.0", std::nullopt, std::nullopt}));
  ASSERT_EQ(server->tools.size(), 3u);
  EXPECT_EQ(server->tools[0], (AgentMcpTool{"Alpha", std::nullopt, std::nullopt}));
  EXPECT_EQ(server->tools[1], (AgentMcpTool{"alpha", std::nullopt, "d"}));
  EXPECT_EQ(server->tools[2].name, "beta");
  ASSERT_EQ(server->resources.size(), 3u);
  EXPECT_EQ(server->resources[0].size, std::nullopt);
  EXPECT_EQ(server->resources[1].size, 12);
  EXPECT_EQ(server->resources[2].size, std::nullopt);
  EXPECT_EQ(server->resources[2].mimeType, "text/plain");
  EXPECT_EQ(server->resourceTemplates.size(), 1u);
  EXPECT_EQ(server->authentication,
            (AgentMcpAuthenticationStatus{AgentMcpAuthenticationStatus::Kind::unknown, "OAuth"}));
}

VadedJSONValue readAnswer(VadedJSONArray contents) { return VadedJSONObject{{"contents", std::move(contents)}}; }

VadedJSONValue textItem(std::string uri, std::size_t bytes) {
  return VadedJSONObject{{"uri", std::move(uri)}, {"text", std::string(bytes, 'x')}};
}

TEST(AgentMcpResourceReadResultTest, ContentsAreReadWithinTheLimitAndMarkedUntrusted) {
  using Content = AgentMcpResourceContent;
  const auto limit = AgentExtensionSettingsFailure::mcpResourceReadByteLimit;
  const auto encodingInvalid = [](std::string uri) {
    return std::unexpected(AgentExtensionSettingsFailure::resourceEncodingInvalid(std::move(uri)));
  };
  const auto shapeInvalid = std::unexpected(AgentExtensionSettingsFailure::responseInvalid("mcpResourceRead"));
  const struct {
    VadedJSONValue answer;
    std::expected<std::vector<Content>, AgentExtensionSettingsFailure> contents;
  } cases[] = {
      {parsedJson(R"({"contents": []})"), std::vector<Content>{}},
      {parsedJson(R"({"contents": [{"uri": "u", "text": "hi", "blob": "AAAA", "mimeType": "text/plain"}]})"),
       std::vector<Content>{{Content::Kind::text, "u", "text/plain", "hi"}}},
      {parsedJson(R"({"contents": [{"uri": "u", "text": 4, "blob": "aGk=", "mimeType": 3}]})"),
       std::vector<Content>{{Content::Kind::blob, "u", std::nullopt, "hi"}}},
      {parsedJson(R"({"contents": [{"uri": "other", "blob": "aGk"}]})"), encodingInvalid("other")},
      {parsedJson(R"({"contents": [{"uri": "other", "blob": "aG\nk="}]})"), encodingInvalid("other")},
      {parsedJson(R"({"contents": [{"uri": "other"}]})"), encodingInvalid("other")},
      {parsedJson(R"({"contents": [{"uri": "", "text": "a"}]})"), shapeInvalid},
      {parsedJson(R"({"contents": [{"text": "a"}]})"), shapeInvalid},
      {parsedJson(R"({"contents": {}})"), shapeInvalid},
      {parsedJson(R"({})"), shapeInvalid},
      {parsedJson(R"([])"), shapeInvalid},
      {readAnswer({textItem("a", 3'000'000), textItem("b", 3'000'000)}),
       std::unexpected(AgentExtensionSettingsFailure::resourceTooLarge(limit))},
      {readAnswer({VadedJSONObject{{"uri", "a"}, {"blob", std::string(5'592'412, 'A')}}}), encodingInvalid("a")},
  };
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    const auto result = AgentMcpResourceReadResult::parse(cases[index].answer, "docs", "u");
    ASSERT_EQ(result.has_value(), cases[index].contents.has_value()) << "case " << index;
    if (!result) {
      EXPECT_EQ(result.error(), cases[index].contents.error()) << "case " << index;
      continue;
    }
    EXPECT_EQ(result->contents, *cases[index].contents) << "case " << index;
    EXPECT_EQ(result->trust, AgentMcpResourceTrust::untrustedExternal);
    EXPECT_EQ(result->serverName, "docs");
    EXPECT_EQ(result->requestedURI, "u");
  }
}

TEST(AgentMcpResourceReadResultTest, ExactlyTheLimitInTextAndBlobIsAccepted) {
  const auto limit = AgentExtensionSettingsFailure::mcpResourceReadByteLimit;
  const std::string blobBytes(3'000'000, '\x7f');
  const auto answer = readAnswer({VadedJSONObject{{"uri", "a"}, {"blob", foundation::base64Encode(blobBytes)}},
                                  textItem("b", static_cast<std::size_t>(limit) - blobBytes.size())});
  const auto result = AgentMcpResourceReadResult::parse(answer, "docs", "a");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->totalByteCount, limit);
  const auto oneMore = readAnswer({textItem("a", static_cast<std::size_t>(limit)), textItem("b", 1)});
  EXPECT_EQ(AgentMcpResourceReadResult::parse(oneMore, "docs", "a").error(),
            AgentExtensionSettingsFailure::resourceTooLarge(limit));
}

}  // namespace
}  // namespace wayfern
