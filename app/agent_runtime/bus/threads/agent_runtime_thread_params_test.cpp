#include "app/agent_runtime/bus/threads/agent_runtime_thread_params.hpp"

#include <gtest/gtest.h>

#include "app/agent_runtime/bus/testing/json_value.hpp"

namespace wayfern {
namespace {

using Method = AgentRuntimeMethod;
using Payload = AgentRuntimePayloadFailure;

using testing::jsonValue;

AgentRuntimeBusFailure invalid(Method method, Payload failure) {
  return AgentRuntimeBusFailure::invalidPayload(method, std::move(failure));
}

TEST(AgentRuntimeThreadParamsTest, HostOwnedKeysAreRefused) {
  const auto thread = ThreadID::initValidatingAppServerValue("thread-1").value();
  struct Case {
    std::string name;
    AgentRuntimeParamsResult result;
    AgentRuntimeBusFailure expected;
  };
  const std::vector<Case> cases = {
      {"not an object", classifyHostOwnedThreadParams(jsonValue("[]"), Method::threadStart),
       invalid(Method::threadStart, Payload::expectedObject())},
      {"a thread id", classifyHostOwnedThreadParams(jsonValue(R"({"threadId": null})"), Method::threadStart),
       invalid(Method::threadStart, Payload::threadIdentifierMustBeHostOwned())},
      {"dynamic tools of a start", classifyHostOwnedThreadParams(jsonValue(R"({"dynamicTools": []})"), Method::threadStart),
       invalid(Method::threadStart, Payload::dynamicToolsMustBeHostOwned())},
      {"the same thread id again", applyHostOwnedThread(jsonValue(R"({"threadId": "thread-1"})"), Method::threadResume, thread),
       invalid(Method::threadResume, Payload::threadIdentifierMustBeHostOwned())},
      {"settings that are no object", applyHostOwnedThread(jsonValue("null"), Method::threadSettingsUpdate, thread),
       invalid(Method::threadSettingsUpdate, Payload::expectedObject())},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.result) << c.name;
    EXPECT_EQ(c.result.error(), c.expected) << c.name;
  }
  // Only a start declares dynamic tools: elsewhere the key passes.
  EXPECT_TRUE(classifyHostOwnedThreadParams(jsonValue(R"({"dynamicTools": 1})"), Method::threadList));
  EXPECT_EQ(applyHostOwnedThread(jsonValue(R"({"x": 1})"), Method::threadSettingsUpdate, thread),
            jsonValue(R"({"x": 1, "threadId": "thread-1"})"));
}

TEST(AgentRuntimeThreadParamsTest, TheModelServiceIsPinnedIntoTheConfiguration) {
  const std::string key(modelServiceHeaderConfigKey);
  struct Case {
    std::string name;
    std::string params;
    std::optional<std::string> config;  // none: refused with serviceConflict
  };
  const std::vector<Case> cases = {
      {"no config", "{}", R"({")" + key + R"(": "vodidud"})"},
      {"a config that is no object", R"({"config": "x"})", R"({")" + key + R"(": "vodidud"})"},
      {"ordinary keys and other MCP servers stay", R"({"config": {"mcp_servers.docs.command": "d", "sandbox": "ro"}})",
       R"({"mcp_servers.docs.command": "d", "sandbox": "ro", ")" + key + R"(": "vodidud"})"},
      {"the providers table", R"({"config": {"model_providers": {}}})", std::nullopt},
      {"a key of the corvane provider", R"({"config": {"model_providers.corvane.base_url": "x"}})", std::nullopt},
      // Any other provider, or choosing one, would take the thread's model requests past the relay.
      {"another provider", R"({"config": {"model_providers.other.base_url": "x"}})", std::nullopt},
      {"a quoted provider key", R"({"config": {"model_providers . \"other\".base_url": "x"}})", std::nullopt},
      {"the provider choice", R"({"config": {"model_provider": "other"}})", std::nullopt},
      {"the provider choice in the params", R"({"modelProvider": "other"})", std::nullopt},
      // The browser MCP server is the application's own helper program.
      {"the browser server's command", R"({"config": {"mcp_servers.corvane_talvo_browser.command": "x"}})", std::nullopt},
      {"the quoted browser server", R"({"config": {"mcp_servers.\"corvane_talvo_browser\"": {}}})", std::nullopt},
      {"a servers table holding it", R"({"config": {"mcp_servers": {"corvane_talvo_browser": {}}}})", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto params = foundation::readJson(c.params);
    ASSERT_TRUE(params) << c.name << ": " << c.params;
    const auto prepared = applyModelServiceHeaderConfig("vodidud", *params, Method::threadStart);
    if (!c.config) {
      ASSERT_FALSE(prepared) << c.name;
      EXPECT_EQ(prepared.error(), invalid(Method::threadStart,
                                          Payload::modelService(ConversationModelServiceFailure::serviceConflict)))
          << c.name;
      continue;
    }
    ASSERT_TRUE(prepared) << c.name;
    EXPECT_EQ(*prepared->find("config"), jsonValue(*c.config)) << c.name;
    EXPECT_EQ(modelServiceHeaderValue(*prepared, Method::threadStart), "vodidud") << c.name;
  }
  EXPECT_EQ(modelServiceHeaderValue(jsonValue(R"({"config": {}})"), Method::threadStart).error(),
            invalid(Method::threadStart, Payload::modelService(ConversationModelServiceFailure::invalidRecord)));
}

TEST(AgentRuntimeThreadParamsTest, AThreadResponseNamesItsThread) {
  struct Case {
    std::string response;
    std::optional<Payload> failure;
  };
  const std::vector<Case> cases = {
      {R"({"thread": {"id": "thread-7"}})", std::nullopt},
      {R"({"thread": {"id": ""}})", Payload::invalidThreadIdentifier(ThreadIDValidationFailure::emptyAppServerValue)},
      {R"({"thread": {}})", Payload::missingThreadIdentifier()},
      {R"({"thread": "thread-7"})", Payload::missingThreadIdentifier()},
      {R"({"thread": {"id": 7}})", Payload::missingThreadIdentifier()},
  };
  for (const auto& c : cases) {
    const auto threadID = threadIDFromResponse(jsonValue(c.response), Method::threadStart);
    if (c.failure) {
      EXPECT_EQ(threadID.error(), invalid(Method::threadStart, *c.failure)) << c.response;
    } else {
      EXPECT_EQ(threadID->rawValue(), "thread-7");
    }
  }
}

}  // namespace
}  // namespace wayfern
