// The catalogue commands against the stand-in runtime: what reaches it, and what the page gets back.
#include <gtest/gtest.h>

#include "app/conversation/commands/testing/commands_fixture.hpp"

namespace wayfern {
namespace {

using Kind = ConversationBridgeCommandKind;
using testing::jsonValue;

class ConversationCatalogueCommandsTest : public testing::ConversationCommandsFixture {};

TEST_F(ConversationCatalogueCommandsTest, TheWorkspaceAndTheThreadAreNamedByTheApplication) {
  startItem();
  const auto workspace = item_->workspace->string();
  run(command(Kind::configReadForCurrentWorkspace, R"({"cwd": "/elsewhere", "includeLayers": true})", "config"));
  run(command(Kind::skillsListForCurrentWorkspace, R"({"forceReload": true})", "skills"));
  run(command(Kind::pluginListForCurrentWorkspace, R"({"forceRefetch": false})", "plugins"));
  run(command(Kind::appsList, R"({"limit": 5})", "apps"));
  run(command(Kind::configRequirementsRead, R"({"ignored": true})", "requirements"));
  item_->thread.reset();
  run(command(Kind::mcpServerStatusList, "{}", "mcp"));

  for (const auto& answer : item_->answers) EXPECT_TRUE(answer.result) << answer.requestID << ": " << answer.failure->code();
  EXPECT_EQ(sentParams("config/read"), VadedJSONValue(VadedJSONObject{{"includeLayers", false}, {"cwd", workspace}}));
  EXPECT_EQ(sentParams("skills/list"),
            VadedJSONValue(VadedJSONObject{{"forceReload", true}, {"cwds", VadedJSONArray{workspace}}}));
  EXPECT_EQ(sentParams("plugin/list"), VadedJSONValue(VadedJSONObject{{"cwds", VadedJSONArray{workspace}},
                                                                      {"forceRefetch", false},
                                                                      {"marketplaceKinds", nullptr}}));
  EXPECT_EQ(sentParams("app/list"), VadedJSONValue(VadedJSONObject{{"limit", 5}, {"threadId", "thread-1"}}));
  EXPECT_EQ(sentParams("mcpServerStatus/list"), VadedJSONValue(VadedJSONObject{}));
  EXPECT_EQ(standInReceivedCount("configRequirements/read"), 1);
  EXPECT_TRUE(sentParams("configRequirements/read").isNull()) << "the page's params are not sent";
  // The stand-in echoes what it received: the page gets the runtime's result unchanged.
  EXPECT_EQ(*item_->answers[0].result->find("method"), VadedJSONValue("config/read"));
}

TEST_F(ConversationCatalogueCommandsTest, ParamsThePageMayNotSendAreRefusedBeforeAnyRequest) {
  struct Case {
    Kind kind;
    const char* params;
    const char* code;
  };
  const Case cases[] = {
      {Kind::modelList, R"([1, 2])", "invalidPayload"},
      {Kind::permissionProfileList, R"({"threadId": "thread-1"})", "invalidPayload"},
      {Kind::skillsListForCurrentWorkspace, R"({"cwds": ["/"]})", "invalidPayload"},
      {Kind::pluginListForCurrentWorkspace, R"({"forceRefetch": "yes"})", "invalidPayload"},
      {Kind::pluginListForCurrentWorkspace, R"({"forceRefetch": true, "cwds": []})", "invalidPayload"},
      {Kind::pluginInstall, R"({"pluginName": ""})", "invalidPayload"},
      {Kind::appsList, R"({"threadId": "thread-2"})", "invalidPayload"},
  };
  startItem();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(rawValue(c.kind)) + " " + c.params);
    item_->answers.clear();
    run(command(c.kind, c.params));
    EXPECT_EQ(onlyFailureCode(), c.code);
  }
  EXPECT_EQ(standInRequestMethods(), std::vector<std::string>{"initialize"});
}

TEST_F(ConversationCatalogueCommandsTest, AWorkspaceThatCannotBeResolvedComesBeforeTheParams) {
  startItem();
  item_->workspace.reset();
  run(command(Kind::pluginListForCurrentWorkspace, R"({"forceRefetch": 1})"));

  EXPECT_EQ(onlyFailureCode(), "workspaceUnavailable");
}

TEST_F(ConversationCatalogueCommandsTest, ARuntimeErrorReachesThePageWithTheBusCode) {
  startItem(R"({"rules": [{"on": "request", "method": "model/list",
                           "do": [{"op": "respond", "error": {"code": -32000, "message": "no models"}}]}]})");
  run(command(Kind::modelList));

  EXPECT_TRUE(onlyFailureCode().starts_with("serverError")) << onlyFailureCode();
  ASSERT_FALSE(reports_->reports().empty());
  EXPECT_EQ(reports_->reports().back().operation, "runtime_request");
}

TEST_F(ConversationCatalogueCommandsTest, TheSkillsListReachesThePageWithoutTheHiddenBuiltInSkill) {
  startItem(R"({"rules": [{"on": "request", "method": "skills/list", "do": [{"op": "respond", "result": {"data": [
      {"cwd": "/w", "skills": [{"name": "plugin-creator", "scope": "system"}, {"name": "plugin-creator", "scope": "user"},
                               {"name": "review", "scope": "system"}]},
      {"cwd": "/x", "errors": []}], "next": null}}]}]})");
  run(command(Kind::skillsListForCurrentWorkspace));

  ASSERT_TRUE(onlyAnswer().result) << onlyFailureCode();
  EXPECT_EQ(*onlyAnswer().result, jsonValue(R"({"data": [
      {"cwd": "/w", "skills": [{"name": "plugin-creator", "scope": "user"}, {"name": "review", "scope": "system"}]},
      {"cwd": "/x", "errors": []}], "next": null})"));
}

}  // namespace
}  // namespace wayfern
