#include "stand_ins/app_server/layered_config.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/json/json_text.hpp"
#include "foundation/testing/parsed_json.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "stand_ins/app_server/scenario.hpp"

namespace stand_in {
namespace {

using foundation::Json;

std::string configText(const Json& value) { return foundation::writeJson(value).value_or("(unwritable)"); }

constexpr std::string_view kUserFile = "/home/someone/.vaded/config.toml";

class LayeredConfigTest : public ::testing::Test {
 protected:
  std::unique_ptr<LayeredConfig> make(std::string_view scenario) {
    auto parsed = parseScenarioText(scenario);
    EXPECT_TRUE(parsed.has_value()) << (parsed ? "" : parsed.error().description);
    return std::make_unique<LayeredConfig>(parsed->configuration.value_or(LayeredConfigBehaviour{}), std::string(kUserFile),
                                           directory_.path() / kStoredUserConfigFileName,
                                           [this](std::string_view note) { notes_.emplace_back(note); });
  }
  static Json readConfig(LayeredConfig& config) {
    return *config.answer(Json(1), "config/read", wayfern::testing::parsedJson(R"({"includeLayers":true,"cwd":null})")).find("result");
  }
  static Json write(LayeredConfig& config, std::string_view keyPath, std::string_view value, const std::string& version) {
    return config.answer(Json(2), "config/batchWrite",
                         wayfern::testing::parsedJson(R"({"edits":[{"keyPath":")" + std::string(keyPath) + R"(","value":)" + std::string(value) +
                              R"(,"mergeStrategy":"replace"}],"filePath":")" + std::string(kUserFile) +
                              R"(","expectedVersion":")" + version + R"(","reloadUserConfig":true})"));
  }
  static std::string userVersion(const Json& read) {
    for (const Json& layer : *read.find("layers")->ifArray()) {
      if (*layer.find("name")->findString("type") == "user") return *layer.findString("version");
    }
    return "(no user layer)";
  }

  foundation::testing::TemporaryDirectory directory_;
  std::vector<std::string> notes_;
};

TEST_F(LayeredConfigTest, TheReadShowsTheEffectiveConfigurationAndEveryLayer) {
  auto config = make(R"({"configuration": {"system": {"features": {"memories": false}, "model": "s"},
                                           "user": {"model": "u"}, "overrides": {"sandbox": "x"}}})");
  const Json answer = readConfig(*config);
  EXPECT_EQ(configText(*answer.find("config")), R"({"features":{"memories":false},"model":"u","sandbox":"x"})");
  EXPECT_EQ(configText(*answer.find("layers")),
            R"([{"config":{"sandbox":"x"},"name":{"type":"sessionFlags"},"version":"session"},)"
            R"({"config":{"model":"u"},"name":{"file":"/home/someone/.vaded/config.toml","type":"user"},"version":"stand-in-v1"},)"
            R"({"config":{"features":{"memories":false},"model":"s"},"name":{"file":"/etc/vaded/config.toml","type":"system"},"version":"system"}])");
}

TEST_F(LayeredConfigTest, AWriteChangesTheUserLayerBumpsItsVersionAndOutlivesARestart) {
  auto config = make(R"({"configuration": {}})");
  const Json answer = write(*config, "features.memories", "false", "stand-in-v1");
  EXPECT_EQ(configText(answer),
            R"({"id":2,"result":{"filePath":"/home/someone/.vaded/config.toml","overriddenMetadata":null,"status":"ok","version":"stand-in-v2"}})");
  EXPECT_EQ(configText(*readConfig(*config).find("config")), R"({"features":{"memories":false}})");
  // Removing a key with null, then starting again from the kept file.
  write(*config, "features.memories", "null", "stand-in-v2");
  write(*config, "mcp_servers.docs", R"({"command":"d"})", "stand-in-v3");
  auto restarted = make(R"({"configuration": {"user": {"ignored": true}}})");
  const Json after = readConfig(*restarted);
  EXPECT_EQ(configText(*after.find("config")), R"({"features":{"memories":true},"mcp_servers":{"docs":{"command":"d"}}})");
  EXPECT_EQ(userVersion(after), "stand-in-v4");
  EXPECT_TRUE(notes_.empty());
}

TEST_F(LayeredConfigTest, AStaleVersionIsRefusedAndChangesNothing) {
  auto config = make(R"({"configuration": {}})");
  write(*config, "features.memories", "false", "stand-in-v1");
  const Json refused = write(*config, "features.memories", "true", "stand-in-v1");
  ASSERT_NE(refused.find("error"), nullptr) << configText(refused);
  EXPECT_EQ(configText(*refused.find("error")),
            R"({"code":-32600,"data":{"config_write_error_code":"configVersionConflict"},)"
            R"x("message":"Configuration was modified since last read (expected version stand-in-v1, current stand-in-v2)"})x");
  EXPECT_EQ(configText(*readConfig(*config).find("config")), R"({"features":{"memories":false}})");
}

TEST_F(LayeredConfigTest, ShadowedAndUnappliedWritesAreReportedAsTheRuntimeDoes) {
  auto config = make(R"({"configuration": {"overrides": {"memories": {"disable_on_external_context": false}},
                                           "unappliedKeyPaths": ["features.memories"]}})");
  const Json shadowed = write(*config, "memories.disable_on_external_context", "true", "stand-in-v1");
  EXPECT_EQ(*shadowed.find("result")->findString("status"), "okOverridden");
  const Json unapplied = write(*config, "features.memories", "false", "stand-in-v2");
  EXPECT_EQ(*unapplied.find("result")->findString("status"), "ok");
  EXPECT_EQ(configText(*readConfig(*config).find("config")),
            R"({"features":{"memories":true},"memories":{"disable_on_external_context":false}})");
}

TEST_F(LayeredConfigTest, BadWritesAndResetsGetTheirAnswers) {
  auto config = make(R"({"configuration": {"userLayer": false}})");
  EXPECT_EQ(configText(*readConfig(*config).find("layers")), "[]");
  const struct {
    const char* params;
    const char* error;
  } cases[] = {
      {R"({"edits":[]})", R"({"code":-32602,"message":"\"edits\" must be a non-empty array"})"},
      {R"({"edits":[{"keyPath":"a..b","value":1,"mergeStrategy":"replace"}]})", R"({"code":-32602,"message":"an edit has no valid \"keyPath\""})"},
      {R"({"edits":[{"keyPath":"a","value":{"b":1},"mergeStrategy":"upsert"}]})",
       R"({"code":-32602,"message":"edit of a: the stand-in knows only the merge strategies \"replace\" and \"upsert\" of a non-object"})"},
      {R"({"edits":[{"keyPath":"a","value":1,"mergeStrategy":"merge"}]})",
       R"({"code":-32602,"message":"edit of a: the stand-in knows only the merge strategies \"replace\" and \"upsert\" of a non-object"})"},
      {R"({"edits":[{"keyPath":"hooks.\"a.b","value":1,"mergeStrategy":"replace"}]})", R"({"code":-32602,"message":"an edit has no valid \"keyPath\""})"},
      {R"({"edits":[{"keyPath":"hooks.\"a\"b","value":1,"mergeStrategy":"replace"}]})", R"({"code":-32602,"message":"an edit has no valid \"keyPath\""})"},
      {R"({"edits":[{"keyPath":"a","value":1,"mergeStrategy":"replace"}],"filePath":"/other/config.toml"})",
       R"({"code":-32602,"message":"not the user configuration file: /other/config.toml"})"},
  };
  for (const auto& c : cases) {
    const Json answer = config->answer(Json(3), "config/batchWrite", wayfern::testing::parsedJson(c.params));
    ASSERT_NE(answer.find("error"), nullptr) << c.params;
    EXPECT_EQ(configText(*answer.find("error")), c.error) << c.params;
  }
  EXPECT_EQ(configText(config->answer(Json(4), "memory/reset", wayfern::testing::parsedJson("{}"))), R"({"id":4,"result":{}})");
}

TEST_F(LayeredConfigTest, ADamagedKeptFileIsNotedAndTheScenarioUsed) {
  std::ofstream(directory_.path() / kStoredUserConfigFileName) << "{not json";
  auto config = make(R"({"configuration": {"user": {"model": "u"}}})");
  EXPECT_EQ(configText(*readConfig(*config).find("config")), R"({"features":{"memories":true},"model":"u"})");
  ASSERT_EQ(notes_.size(), 1U);
  EXPECT_NE(notes_.front().find("damaged"), std::string::npos) << notes_.front();
}

TEST(LayeredConfigScenario, MisshapenMembersAreRefused) {
  for (const char* text : {R"({"configuration": {"user": 1}})", R"({"configuration": {"unappliedKeyPaths": [1]}})",
                           R"({"configuration": {"userlayer": false}})"}) {
    EXPECT_FALSE(parseScenarioText(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace stand_in
