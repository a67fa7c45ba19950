// The request routine against the stand-in runtime through a real bus: what it sends, what it refuses
// before sending (nothing reaches the runtime and nothing is reported), and the failure telemetry.
#include "app/agent_tools/extensions/runtime_requests/agent_extension_runtime_request.hpp"

#include <gtest/gtest.h>

#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using Method = AgentRuntimeMethod;
using Payload = AgentRuntimePayloadFailure::Case;

VadedJSONValue json(std::string_view text) { return foundation::readJson(text).value(); }

TEST(AgentExtensionRuntimeRequestPathTest, StandardizedAbsoluteFilePaths) {
  struct Case {
    const char* path;
    bool standardized;
    const char* standardForm;
  };
  const Case cases[] = {{"/home/a/skills/x/SKILL.md", true, "/home/a/skills/x/SKILL.md"},
                        {"/", true, "/"},
                        {"relative/SKILL.md", false, "relative/SKILL.md"},
                        {"", false, ""},
                        {"/a/./b", false, "/a/b"},
                        {"/a/../b", false, "/b"},
                        {"/a//b", false, "/a/b"},
                        {"/a/b/", false, "/a/b"},
                        {"/..", false, "/"}};
  for (const auto& c : cases) {
    EXPECT_EQ(isStandardizedAbsoluteFilePath(c.path), c.standardized) << c.path;
    EXPECT_EQ(standardizedFilePath(c.path), c.standardForm) << c.path;
  }
}

TEST(AgentExtensionRuntimeRequestCheckTest, HostOwnedParamsRefusedWithTheirPayloadFailure) {
  struct Case {
    Method method;
    const char* params;
    std::optional<Payload> refusal;
  };
  const std::optional<std::string> home = "/home/a/.vaded";
  const Case cases[] = {
      {Method::skillsList, R"({"forceReload": true})", std::nullopt},
      {Method::skillsList, R"({"forceReload": true, "cwds": ["/elsewhere"]})", Payload::workspaceDirectoriesMustBeHostOwned},
      {Method::skillsConfigWrite, R"({"path": "/home/a/skills/x/SKILL.md", "name": null, "enabled": false})", std::nullopt},
      {Method::skillsConfigWrite, R"({"path": "/home/a/../skills/SKILL.md", "name": null, "enabled": false})", Payload::invalidAbsolutePath},
      {Method::skillsConfigWrite, R"({"path": "/home/a/skills/x/", "name": null, "enabled": false})", Payload::invalidAbsolutePath},
      {Method::skillsConfigWrite, R"({"path": "skills/SKILL.md", "name": null, "enabled": true})", Payload::invalidAbsolutePath},
      {Method::mcpServerOAuthLogin, R"({"name": "docs", "clientRegistration": "auto", "timeoutSecs": 300})", std::nullopt},
      {Method::mcpServerOAuthLogin, R"({"name": "", "clientRegistration": "auto", "timeoutSecs": 300})", Payload::invalidResourceName},
      {Method::mcpServerResourceRead, R"({"threadId": null, "server": "docs", "uri": "file:///a"})", std::nullopt},
      {Method::mcpServerResourceRead, R"({"threadId": null, "server": "", "uri": "file:///a"})", Payload::invalidResourceName},
      {Method::mcpServerResourceRead, R"({"threadId": null, "server": "docs", "uri": ""})", Payload::invalidResourceName},
      // MCP edits: names, file path and version under invalidResourceName.
      {Method::configBatchWrite, R"({"edits": [{"keyPath": "mcp_servers.docs-1_x", "value": null, "mergeStrategy": "replace"}],
         "filePath": "/home/a/.vaded/config.toml", "expectedVersion": "v1", "reloadUserConfig": false})", std::nullopt},
      {Method::configBatchWrite, R"({"edits": [{"keyPath": "mcp_servers.do cs", "value": null, "mergeStrategy": "replace"}],
         "filePath": "/home/a/.vaded/config.toml", "expectedVersion": "v1", "reloadUserConfig": false})", Payload::invalidResourceName},
      {Method::configBatchWrite, R"({"edits": [{"keyPath": "mcp_servers.", "value": null, "mergeStrategy": "replace"}],
         "filePath": "/home/a/.vaded/config.toml", "expectedVersion": "v1", "reloadUserConfig": false})", Payload::invalidResourceName},
      {Method::configBatchWrite, R"({"edits": [{"keyPath": "mcp_servers.docs", "value": null, "mergeStrategy": "replace"}],
         "filePath": "config.toml", "expectedVersion": "v1", "reloadUserConfig": false})", Payload::invalidResourceName},
      {Method::configBatchWrite, R"({"edits": [{"keyPath": "mcp_servers.docs", "value": null, "mergeStrategy": "replace"}],
         "filePath": "/home/a/.vaded/config.toml", "expectedVersion": "", "reloadUserConfig": false})", Payload::invalidResourceName},
      // A settings edit (the memory settings): file path and version under invalidAbsolutePath.
      {Method::configBatchWrite, R"({"edits": [{"keyPath": "features.memories", "value": false, "mergeStrategy": "replace"}],
         "filePath": "/home/a/.vaded/config.toml", "expectedVersion": "v1", "reloadUserConfig": true})", std::nullopt},
      {Method::configBatchWrite, R"({"edits": [{"keyPath": "features.memories", "value": false, "mergeStrategy": "replace"}],
         "filePath": "config.toml", "expectedVersion": "v1", "reloadUserConfig": true})", Payload::invalidAbsolutePath},
      {Method::configBatchWrite, R"({"edits": [{"keyPath": "features.memories", "value": false, "mergeStrategy": "replace"}],
         "filePath": "/home/a/.vaded/config.toml", "expectedVersion": "", "reloadUserConfig": true})", Payload::invalidAbsolutePath},
      {Method::pluginUninstall, R"({"pluginId": "p"})", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto checked = checkHostOwnedParams(c.method, json(c.params), home);
    if (!c.refusal) {
      EXPECT_TRUE(checked.has_value()) << c.params;
      continue;
    }
    ASSERT_FALSE(checked.has_value()) << c.params;
    ASSERT_EQ(checked.error().kind(), AgentRuntimeBusFailure::Case::invalidPayload) << c.params;
    const auto& payload = std::get<AgentRuntimeBusFailure::InvalidPayload>(checked.error().payload());
    EXPECT_EQ(payload.method, c.method) << c.params;
    EXPECT_EQ(payload.failure.kind(), *c.refusal) << c.params;
  }
  // "skills/list" names the agent home, and only it.
  EXPECT_EQ(checkHostOwnedParams(Method::skillsList, json(R"({"forceReload": false})"), home).value(),
            json(R"({"forceReload": false, "cwds": ["/home/a/.vaded"]})"));
  EXPECT_FALSE(checkHostOwnedParams(Method::skillsList, json(R"({"forceReload": false})"), std::nullopt));
}

class AgentExtensionRuntimeRequestTest : public testing::RunningBusFixture {
 protected:
  AgentExtensionRequestTarget target(const AgentRuntimeBus::Channel& channel) {
    return {bus_, channel->id(), home().string()};
  }
};

TEST_F(AgentExtensionRuntimeRequestTest, SendsCheckedParamsAndReportsBusFailuresButNotRefusals) {
  compose(R"({"rules": [
    {"on": "request", "method": "skills/config/write", "do": [{"op": "respond", "error": {"code": -32600, "message": "no such skill"}}]}
  ]})");
  start();
  const auto channel = openChannel(AgentRuntimeDeliveryScope::runtime());

  // Sent with the agent home as "cwds"; the stand-in echoes what it received.
  const auto listed = await(sendRuntimeRequest(target(channel), Method::skillsList, json(R"({"forceReload": true})"),
                                               deadlineIn(5s)));
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(*listed->find("params"),
            VadedJSONValue(VadedJSONObject{{"forceReload", true}, {"cwds", VadedJSONArray{home().string()}}}));

  // Refused before sending: nothing reaches the runtime, nothing is reported.
  const auto refused = await(sendRuntimeRequest(target(channel), Method::mcpServerOAuthLogin,
                                                json(R"({"name": "", "clientRegistration": "auto", "timeoutSecs": 300})"),
                                                deadlineIn(30s)));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind(), AgentRuntimeBusFailure::Case::invalidPayload);

  // A runtime error answer: reported once as "runtime_request" with the method and no thread.
  const auto failed = await(sendRuntimeRequest(target(channel), Method::skillsConfigWrite,
                                               json(R"({"path": "/a/SKILL.md", "name": null, "enabled": true, "model": "m1"})"),
                                               deadlineIn(30s)));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind(), AgentRuntimeBusFailure::Case::serverError);
  EXPECT_EQ(AgentExtensionSettingsFailure::runtime(failed.error()), asSettingsResult(failed).error());

  EXPECT_EQ(standInRequestMethods(), (std::vector<std::string>{"initialize", "skills/list", "skills/config/write"}));
  const auto reports = reports_->reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].operation, "runtime_request");
  EXPECT_EQ(reports[0].context.at("method"), "skills/config/write");
  EXPECT_EQ(reports[0].context.at("threadId"), "");
  EXPECT_EQ(reports[0].context.at("model"), "m1");
}

}  // namespace
}  // namespace wayfern
