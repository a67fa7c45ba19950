#include "app/agent_tools/extensions/parsing/agent_extension_settings_response_parser.hpp"

#include <gtest/gtest.h>

#include "foundation/testing/parsed_json.hpp"

namespace wayfern {
namespace {

using testing::parsedJson;
using ResponseParser = AgentExtensionSettingsResponseParser;

std::string skill(std::string_view name, std::string_view path, std::string_view scope = "user",
                  std::string_view enabled = "true") {
  return std::string(R"({"name": ")") + std::string(name) + R"(", "description": "", "path": ")" + std::string(path) +
         R"(", "scope": ")" + std::string(scope) + R"(", "enabled": )" + std::string(enabled) + "}";
}

std::string skillsAnswer(std::initializer_list<std::string> entries) {
  std::string data;
  for (const auto& entry : entries) data += (data.empty() ? "" : ", ") + entry;
  return R"({"data": [)" + data + "]}";
}

std::string skillsEntry(std::initializer_list<std::string> skills) {
  std::string list;
  for (const auto& element : skills) list += (list.empty() ? "" : ", ") + element;
  return R"({"cwd": "/home", "skills": [)" + list + "]}";
}

TEST(SkillsListResponseTest, AnswersGiveEveryUniqueSkillOrNone) {
  const struct {
    std::string answer;
    std::optional<std::vector<std::string>> paths;
  } cases[] = {
      {R"({"data": []})", std::vector<std::string>{}},
      {skillsAnswer({skillsEntry({})}), std::vector<std::string>{}},
      {R"({})", std::nullopt},
      {R"({"data": {}})", std::nullopt},
      {R"({"data": [{"skills": {}}]})", std::nullopt},
      {R"({"data": [[]]})", std::nullopt},
      {skillsAnswer({skillsEntry({skill("a", "/s/a")}), skillsEntry({skill("b", "/s/a")})}), std::nullopt},
      {skillsAnswer({skillsEntry({skill("a", "/s/a"), skill("a", "/s/b")})}), std::vector<std::string>{"/s/a", "/s/b"}},
      {skillsAnswer({skillsEntry({skill("a", "/s/a", "user", "1")})}), std::nullopt},
      {skillsAnswer({skillsEntry({skill("a", "/s/a", "user", "\"true\"")})}), std::nullopt},
      {skillsAnswer({skillsEntry({skill("a", "s/a")})}), std::nullopt},
      {skillsAnswer({skillsEntry({skill("", "/s/a")})}), std::nullopt},
      {skillsAnswer({skillsEntry({R"({"name": "a", "path": "/s/a", "scope": "user", "enabled": true})"})}), std::nullopt},
  };
  for (const auto& test : cases) {
    const auto skills = ResponseParser::parseSkillsListResponse(parsedJson(test.answer), "en_US");
    ASSERT_EQ(skills.has_value(), test.paths.has_value()) << test.answer;
    if (!skills) {
      EXPECT_EQ(skills.error(), AgentExtensionSettingsFailure::responseInvalid("skillsList"));
      continue;
    }
    std::vector<std::string> paths;
    for (const auto& parsed : *skills) paths.push_back(parsed.path);
    EXPECT_EQ(paths, *test.paths) << test.answer;
  }
}

TEST(SkillsListResponseTest, SkillsSortByNameIgnoringCaseKeepingTheAnswerOrderOfEqualNames) {
  const auto skills = ResponseParser::parseSkillsListResponse(
      parsedJson(skillsAnswer({skillsEntry({skill("beta", "/1"), skill("Alpha", "/2", "team")}),
                               skillsEntry({skill("alpha", "/3", "repo", "false")})})),
      "en_US");
  ASSERT_TRUE(skills);
  ASSERT_EQ(skills->size(), 3u);
  EXPECT_EQ((*skills)[0], (AgentExtensionSkill{"Alpha", "", "/2", {AgentExtensionSkillScope::Kind::unknown, "team"}, true}));
  EXPECT_EQ((*skills)[1], (AgentExtensionSkill{"alpha", "", "/3", {AgentExtensionSkillScope::Kind::repository, {}}, false}));
  EXPECT_EQ((*skills)[2].name, "beta");
}

TEST(SkillsListResponseTest, OnlyTheSystemPluginCreatorIsHidden) {
  const auto answer = parsedJson(skillsAnswer(
      {skillsEntry({R"({"name": "plugin-creator", "scope": "system", "enabled": 3})", skill("plugin-creator", "/u", "user")}),
       R"({"other": 1})"}));
  const auto shown = ResponseParser::removeHiddenSkills(answer);
  EXPECT_EQ(shown, parsedJson(skillsAnswer({skillsEntry({skill("plugin-creator", "/u", "user")}), R"({"other": 1})"})));
  const auto malformedHidden = parsedJson(skillsAnswer(
      {skillsEntry({R"({"name": "plugin-creator", "scope": "system"})", skill("plugin-creator", "/u", "user")})}));
  EXPECT_FALSE(ResponseParser::parseSkillsListResponse(malformedHidden, "en_US"));
  const auto skills =
      ResponseParser::parseSkillsListResponse(ResponseParser::removeHiddenSkills(malformedHidden), "en_US");
  ASSERT_TRUE(skills);
  EXPECT_EQ(skills->size(), 1u);
  const auto withOtherKeys = parsedJson(R"({"data": [{"skills": [{"name": "plugin-creator", "scope": "system"}]}], "next": null})");
  EXPECT_EQ(ResponseParser::removeHiddenSkills(withOtherKeys), parsedJson(R"({"data": [{"skills": []}], "next": null})"));
  for (const auto* unchanged : {R"("text")", "5", R"({"skills": []})", R"({"data": 1})"}) {
    EXPECT_EQ(ResponseParser::removeHiddenSkills(parsedJson(unchanged)), parsedJson(unchanged)) << unchanged;
  }
}

std::string statusServer(std::string_view name) {
  return std::string(R"({"name": ")") + std::string(name) +
         R"(", "authStatus": "notLoggedIn", "tools": {}, "resources": [], "resourceTemplates": []})";
}

TEST(McpServerStatusListResponseTest, PagesGiveTheirServersInOrderAndTheirCursor) {
  const struct {
    std::string answer;
    std::optional<AgentMcpServerStatusPage> page;
  } cases[] = {
      {R"({"data": []})", AgentMcpServerStatusPage{}},
      {R"({"data": [], "nextCursor": null})", AgentMcpServerStatusPage{}},
      {R"({"data": [], "nextCursor": ""})", AgentMcpServerStatusPage{{}, ""}},
      {R"({"data": [], "nextCursor": 5})", std::nullopt},
      {R"({"data": {}})", std::nullopt},
      {R"({})", std::nullopt},
      {"{\"data\": [" + statusServer("b") + ", " + statusServer("b") + "]}", std::nullopt},
      {"{\"data\": [" + statusServer("b") + ", {}]}", std::nullopt},
  };
  for (const auto& test : cases) {
    const auto page = ResponseParser::parseMcpServerStatusListResponse(parsedJson(test.answer));
    ASSERT_EQ(page.has_value(), test.page.has_value()) << test.answer;
    if (page) {
      EXPECT_EQ(*page, *test.page) << test.answer;
    } else {
      EXPECT_EQ(page.error(), AgentExtensionSettingsFailure::responseInvalid("mcpServerStatusList"));
    }
  }
  const auto page = ResponseParser::parseMcpServerStatusListResponse(
      parsedJson("{\"data\": [" + statusServer("zeta") + ", " + statusServer("alpha") + "], \"nextCursor\": \"c2\"}"));
  ASSERT_TRUE(page);
  ASSERT_EQ(page->servers.size(), 2u);
  EXPECT_EQ(page->servers[0].name, "zeta");
  EXPECT_EQ(page->servers[1].authentication.kind, AgentMcpAuthenticationStatus::Kind::notLoggedIn);
  EXPECT_EQ(page->nextCursor, "c2");
}

TEST(McpOAuthLoginResponseTest, OnlyANonEmptyAuthorizationUrlIsTaken) {
  EXPECT_EQ(ResponseParser::parseMcpOAuthLoginResponse(parsedJson(R"({"authorizationUrl": "not checked here"})")),
            "not checked here");
  for (const auto* answer : {R"({"authorizationUrl": ""})", R"({"authorizationURL": "https://a"})",
                             R"({"authorizationUrl": 1})", R"("https://a")"}) {
    EXPECT_EQ(ResponseParser::parseMcpOAuthLoginResponse(parsedJson(answer)),
              std::unexpected(AgentExtensionSettingsFailure::responseInvalid("mcpOAuthLogin")))
        << answer;
  }
}

TEST(ExtensionNotificationTest, StartupStatusesAndCompletionsReadOrGiveNothing) {
  using Status = AgentMcpStartupStatus;
  const std::pair<const char*, std::optional<std::pair<std::string, Status>>> statuses[] = {
      {R"({"name": "docs", "status": "ready"})", std::pair{std::string("docs"), Status{Status::Kind::ready, {}}}},
      {R"({"name": "docs", "status": "paused", "x": 1})",
       std::pair{std::string("docs"), Status{Status::Kind::unknown, "paused"}}},
      {R"({"name": "docs", "status": "unknown"})", std::pair{std::string("docs"), Status{Status::Kind::unknown, "unknown"}}},
      {R"({"name": "", "status": "ready"})", std::nullopt},
      {R"({"name": "docs", "status": 1})", std::nullopt},
      {R"([])", std::nullopt},
  };
  for (const auto& [params, expected] : statuses) {
    EXPECT_EQ(ResponseParser::parseStartupStatusUpdate(parsedJson(params)), expected) << params;
  }
  const std::pair<const char*, std::optional<std::pair<std::string, AgentMcpOAuthCompletion>>> completions[] = {
      {R"({"name": "docs", "success": true})", std::pair{std::string("docs"), AgentMcpOAuthCompletion{true, {}}}},
      {R"({"name": "docs", "success": false, "error": 42})", std::pair{std::string("docs"), AgentMcpOAuthCompletion{false, {}}}},
      {R"({"name": "docs", "success": false, "error": "denied"})",
       std::pair{std::string("docs"), AgentMcpOAuthCompletion{false, "denied"}}},
      {R"({"name": "docs", "error": "denied"})", std::nullopt},
      {R"({"name": "docs", "success": "true"})", std::nullopt},
      {R"({"success": true})", std::nullopt},
  };
  for (const auto& [params, expected] : completions) {
    EXPECT_EQ(ResponseParser::parseOAuthLoginCompletion(parsedJson(params)), expected) << params;
  }
}

TEST(ExtensionEnumerationTextTest, WireTextsMapExactlyAndTheRestIsKept) {
  EXPECT_EQ(ResponseParser::parseSkillScope("admin").kind, AgentExtensionSkillScope::Kind::administrator);
  EXPECT_EQ(ResponseParser::parseSkillScope("repo").kind, AgentExtensionSkillScope::Kind::repository);
  EXPECT_EQ(ResponseParser::parseSkillScope("repository"),
            (AgentExtensionSkillScope{AgentExtensionSkillScope::Kind::unknown, "repository"}));
  EXPECT_EQ(ResponseParser::parseSkillScope("User").kind, AgentExtensionSkillScope::Kind::unknown);
  EXPECT_EQ(ResponseParser::parseAuthenticationStatus("bearerToken").kind, AgentMcpAuthenticationStatus::Kind::bearerToken);
  EXPECT_EQ(ResponseParser::parseAuthenticationStatus("unknown"),
            (AgentMcpAuthenticationStatus{AgentMcpAuthenticationStatus::Kind::unknown, "unknown"}));
  EXPECT_EQ(ResponseParser::parseStartupStatus("cancelled").kind, AgentMcpStartupStatus::Kind::cancelled);
}

}  // namespace
}  // namespace wayfern
