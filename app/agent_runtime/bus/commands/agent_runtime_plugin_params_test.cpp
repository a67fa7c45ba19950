#include "app/agent_runtime/bus/commands/agent_runtime_plugin_params.hpp"

#include <gtest/gtest.h>

#include "app/agent_runtime/bus/testing/json_value.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using testing::jsonValue;

// Params with `pluginName` and `path` (JSON text of the "marketplacePath" member) and `remote`.
std::string pluginParamsText(const std::string& pluginName, const std::string& path, const std::string& remote,
                             const std::string& extra = "") {
  return R"({"pluginName": )" + foundation::writeJson(foundation::Json(pluginName)).value() +
         R"(, "marketplacePath": )" + path + R"(, "remoteMarketplaceName": )" + remote + extra + "}";
}

std::string quotedPluginText(const std::string& text) { return foundation::writeJson(foundation::Json(text)).value(); }

TEST(AgentRuntimePluginParamsTest, PageParamsAreCheckedAndRebuilt) {
  const std::string localPath = R"("/Users/me/market")";
  const std::string accented = "e\xCC\x81";  // one character, three bytes
  struct Case {
    std::string name;
    AgentRuntimeMethod method;
    std::string params;
    bool passes;
  };
  const std::vector<Case> cases = {
      {"a local marketplace", AgentRuntimeMethod::pluginRead, pluginParamsText("lint", localPath, "null"), true},
      {"a remote marketplace", AgentRuntimeMethod::pluginRead, pluginParamsText("lint", "null", R"("official")"), true},
      {"an extra member", AgentRuntimeMethod::pluginRead, pluginParamsText("lint", localPath, "null", R"(, "x": 1)"), false},
      {"no marketplace", AgentRuntimeMethod::pluginRead, pluginParamsText("lint", "null", "null"), false},
      {"both marketplaces", AgentRuntimeMethod::pluginRead, pluginParamsText("lint", localPath, R"("official")"), false},
      {"a relative path", AgentRuntimeMethod::pluginRead, pluginParamsText("lint", R"("market")", "null"), false},
      {"a missing path member", AgentRuntimeMethod::pluginRead,
       R"({"pluginName": "lint", "remoteMarketplaceName": "official", "x": null})", false},
      {"a path that is a number", AgentRuntimeMethod::pluginRead, pluginParamsText("lint", "1", R"("official")"), false},
      {"an empty plugin name", AgentRuntimeMethod::pluginRead, pluginParamsText("", localPath, "null"), false},
      {"an empty remote name", AgentRuntimeMethod::pluginRead, pluginParamsText("lint", "null", R"("")"), false},
      {"256 characters", AgentRuntimeMethod::pluginRead,
       pluginParamsText(std::string(255, 'p') + accented, localPath, "null"), true},
      {"257 characters", AgentRuntimeMethod::pluginRead, pluginParamsText(std::string(257, 'p'), localPath, "null"), false},
      {"a path of 4,096 characters", AgentRuntimeMethod::pluginRead,
       pluginParamsText("lint", quotedPluginText("/" + std::string(4'095, 'm')), "null"), true},
      {"a path of 4,097 characters", AgentRuntimeMethod::pluginRead,
       pluginParamsText("lint", quotedPluginText("/" + std::string(4'096, 'm')), "null"), false},
      {"a remote name of 4,097 characters", AgentRuntimeMethod::pluginRead,
       pluginParamsText("lint", "null", quotedPluginText(std::string(4'097, 'r'))), false},
      {"an install with its attempt", AgentRuntimeMethod::pluginInstall,
       pluginParamsText("lint", localPath, "null", R"(, "installAttemptId": "0b7f2d1e-6a3c-4b8e-9f10-2c4d5e6f7a8b")"),
       true},
      {"an install whose attempt is no UUID", AgentRuntimeMethod::pluginInstall,
       pluginParamsText("lint", localPath, "null", R"(, "installAttemptId": "attempt-1")"), false},
      {"an install without its attempt", AgentRuntimeMethod::pluginInstall,
       pluginParamsText("lint", localPath, "null"), false},
      {"a read carrying an attempt", AgentRuntimeMethod::pluginRead,
       pluginParamsText("lint", localPath, "null", R"(, "installAttemptId": "0b7f2d1e-6a3c-4b8e-9f10-2c4d5e6f7a8b")"),
       false},
      {"params that are no object", AgentRuntimeMethod::pluginRead, "[]", false},
  };
  for (const auto& c : cases) {
    const auto params = jsonValue(c.params);
    const auto rebuilt = pluginInstallParams(params, c.method);
    if (c.passes) {
      ASSERT_TRUE(rebuilt) << c.name;
      EXPECT_EQ(*rebuilt, params) << c.name << ": the rebuilt params differ from the valid ones";
    } else {
      ASSERT_FALSE(rebuilt) << c.name;
      EXPECT_EQ(rebuilt.error(),
                AgentRuntimeBusFailure::invalidPayload(c.method, AgentRuntimePayloadFailure::invalidResourceName()))
          << c.name;
    }
  }
}

TEST(AgentRuntimePluginParamsTest, AKnownPluginNamesItsLocalPathOrItsMarketplace) {
  EXPECT_EQ(pluginInstallIdentityFields("lint", "official", "/Users/me/market", std::nullopt),
            jsonValue(R"({"pluginName": "lint", "marketplacePath": "/Users/me/market", "remoteMarketplaceName": null})"));
  EXPECT_EQ(pluginInstallIdentityFields("lint", "official", std::nullopt, "0b7f2d1e-6a3c-4b8e-9f10-2c4d5e6f7a8b"),
            jsonValue(R"({"pluginName": "lint", "marketplacePath": null, "remoteMarketplaceName": "official",
                          "installAttemptId": "0b7f2d1e-6a3c-4b8e-9f10-2c4d5e6f7a8b"})"));
}

}  // namespace
}  // namespace wayfern
