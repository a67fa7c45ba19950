#include "app/agent_tools/extensions/memory/agent_memory_settings_response_parser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/testing/parsed_json.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kExpectedFile = "/home/someone/.vaded/config.toml";

// A read answer with this "config" and these layers.
std::string readAnswer(std::string_view config, std::string_view layers) {
  return R"({"config": )" + std::string(config) + R"(, "layers": )" + std::string(layers) + "}";
}

const std::string kUserLayer = R"([{"name": {"type": "user", "file": "/home/someone/.vaded/config.toml"}, "version": "abc"}])";

TEST(MemorySettingsSnapshotParsing, ReadsTheEffectiveSettingsAndTheFirstUserLayer) {
  using ExpectedFailure = std::optional<AgentMemorySettingsFailure>;
  const auto configRead = AgentMemorySettingsFailure::responseInvalid("ConfigRead");
  const auto unexpectedFile = AgentMemorySettingsFailure::unexpectedConfigFile();
  struct Case {
    std::string name;
    std::string answer;
    ExpectedFailure failure;
    bool isEnabled = false;
    bool allowsExternalContext = true;
  };
  const std::string memoriesOn = R"({"features": {"memories": true}})";
  const std::vector<Case> cases = {
      {"plain", readAnswer(memoriesOn, kUserLayer), std::nullopt, true, true},
      {"memories off", readAnswer(R"({"features": {"memories": false}})", kUserLayer), std::nullopt, false, true},
      {"external context disabled",
       readAnswer(R"({"features": {"memories": true}, "memories": {"disable_on_external_context": true}})", kUserLayer),
       std::nullopt, true, false},
      {"external context key null",
       readAnswer(R"({"features": {"memories": true}, "memories": {"disable_on_external_context": null}})", kUserLayer),
       std::nullopt, true, true},
      {"memories table empty", readAnswer(R"({"features": {"memories": true}, "memories": {}})", kUserLayer),
       std::nullopt, true, true},
      {"memories null", readAnswer(R"({"features": {"memories": true}, "memories": null})", kUserLayer), std::nullopt,
       true, true},
      {"external context a number",
       readAnswer(R"({"features": {"memories": true}, "memories": {"disable_on_external_context": 1}})", kUserLayer),
       configRead},
      {"memories a boolean", readAnswer(R"({"features": {"memories": true}, "memories": true})", kUserLayer), configRead},
      {"memories as text", readAnswer(R"({"features": {"memories": "true"}})", kUserLayer), configRead},
      {"no features", readAnswer("{}", kUserLayer), configRead},
      {"config not an object", readAnswer("[]", kUserLayer), configRead},
      {"empty answer", "{}", configRead},
      {"not an object", "[1]", configRead},
      {"layers missing", R"({"config": {"features": {"memories": true}}})", configRead},
      {"layers not an array", readAnswer(memoriesOn, "{}"), configRead},
      {"only a system layer", readAnswer(memoriesOn, R"([{"name": {"type": "system", "file": "/etc/c.toml"}, "version": "s"}])"),
       AgentMemorySettingsFailure::userLayerUnavailable()},
      {"no layers", readAnswer(memoriesOn, "[]"), AgentMemorySettingsFailure::userLayerUnavailable()},
      {"odd elements skipped",
       readAnswer(memoriesOn, R"([1, {}, {"name": {}}, {"name": "user"}, {"name": {"type": "user", "file": "/home/someone/.vaded/config.toml"}, "version": "abc"}])"),
       std::nullopt, true, true},
      {"extra dot segment",
       readAnswer(memoriesOn, R"([{"name": {"type": "user", "file": "/home/someone/.vaded/./config.toml"}, "version": "abc"}])"),
       std::nullopt, true, true},
      {"profile null",
       readAnswer(memoriesOn, R"([{"name": {"type": "user", "file": "/home/someone/.vaded/config.toml", "profile": null}, "version": "abc"}])"),
       std::nullopt, true, true},
      {"a profile's layer",
       readAnswer(memoriesOn, R"([{"name": {"type": "user", "file": "/home/someone/.vaded/config.toml", "profile": "work"}, "version": "abc"}])"),
       unexpectedFile},
      {"no version", readAnswer(memoriesOn, R"([{"name": {"type": "user", "file": "/home/someone/.vaded/config.toml"}}])"),
       unexpectedFile},
      {"empty version",
       readAnswer(memoriesOn, R"([{"name": {"type": "user", "file": "/home/someone/.vaded/config.toml"}, "version": ""}])"),
       unexpectedFile},
      {"file not a text", readAnswer(memoriesOn, R"([{"name": {"type": "user", "file": 3}, "version": "abc"}])"), unexpectedFile},
      {"first user layer of another file",
       readAnswer(memoriesOn, R"([{"name": {"type": "user", "file": "/elsewhere/config.toml"}, "version": "x"},
                                  {"name": {"type": "user", "file": "/home/someone/.vaded/config.toml"}, "version": "abc"}])"),
       unexpectedFile},
  };
  for (const auto& c : cases) {
    const auto parsed = parseMemorySettingsSnapshot(testing::parsedJson(c.answer), kExpectedFile);
    if (c.failure) {
      EXPECT_EQ(parsed, std::unexpected(*c.failure)) << c.name;
      continue;
    }
    EXPECT_EQ(parsed, (AgentMemorySettingsSnapshot{c.isEnabled, c.allowsExternalContext, std::string(kExpectedFile), "abc"}))
        << c.name;
  }
}

TEST(MemorySettingsWriteStatusParsing, TellsAnOverriddenWriteFromAnEffectiveOne) {
  const auto invalid = std::unexpected(AgentMemorySettingsFailure::responseInvalid("ConfigWrite"));
  const struct {
    const char* answer;
    std::expected<bool, AgentMemorySettingsFailure> expected;
  } cases[] = {
      {R"({"status": "ok", "version": "v2", "filePath": "/home/someone/.vaded/config.toml"})", false},
      {R"({"status": "okOverridden", "version": "v2", "filePath": "/home/someone/.vaded//config.toml"})", true},
      {R"({"status": "failed", "version": "v2", "filePath": "/home/someone/.vaded/config.toml"})", invalid},
      {R"({"status": "ok", "filePath": "/home/someone/.vaded/config.toml"})", invalid},
      {R"({"status": "ok", "version": "", "filePath": "/home/someone/.vaded/config.toml"})", invalid},
      {R"({"status": "ok", "version": "v2", "filePath": "/elsewhere/config.toml"})", invalid},
      {R"({"status": true, "version": "v2", "filePath": "/home/someone/.vaded/config.toml"})", invalid},
      {R"({})", invalid},
      {R"("ok")", invalid},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseMemoryConfigWriteStatus(testing::parsedJson(c.answer), kExpectedFile), c.expected) << c.answer;
  }
}

TEST(MemorySettingsFailure, AResetFailureIsOneThatMayHaveTakenEffect) {
  EXPECT_TRUE(AgentMemorySettingsFailure::responseInvalid("Reset").isResetFailure());
  EXPECT_FALSE(AgentMemorySettingsFailure::responseInvalid("ConfigRead").isResetFailure());
  EXPECT_TRUE(AgentMemorySettingsFailure::runtime(AgentRuntimeBusFailure::deadlineExceeded(AgentRuntimeMethod::memoryReset, true))
                  .isResetFailure());
  EXPECT_FALSE(AgentMemorySettingsFailure::runtime(AgentRuntimeBusFailure::deadlineExceeded(AgentRuntimeMethod::memoryReset, false))
                   .isResetFailure());
  EXPECT_FALSE(AgentMemorySettingsFailure::runtime(AgentRuntimeBusFailure::runtimeUnavailable()).isResetFailure());
  EXPECT_FALSE(AgentMemorySettingsFailure::mutationUnavailable().isResetFailure());
}

}  // namespace
}  // namespace wayfern
