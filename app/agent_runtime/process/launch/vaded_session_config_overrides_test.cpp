#include "app/agent_runtime/process/launch/vaded_session_config_overrides.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "app/agent_runtime/process/launch/vaded_app_server_command_line.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using ConfigurationFailure = MacOSVadedCorvaneConfigurationFailure;

SessionConfigOverrideInputs typicalInputs() {
  return {.modelServiceBaseURL = "https://models.example.test/base",
          .vadedHome = "/home/ana/.local/share/wayfern/vaded-home",
          .memoryExtractionModel = "extract-small",
          .memoryConsolidationModel = "consolidate-large",
          .remotePlugins = true};
}

const std::vector<std::string> kTypicalOverrides{
    R"(model_provider="corvane")",
    R"(cli_auth_credentials_store="ephemeral")",
    R"(model_catalog_json="/home/ana/.local/share/wayfern/vaded-home/corvane-agent-models.json")",
    R"(web_search="disabled")",
    "agents.enabled=false",
    "features.multi_agent=false",
    "features.multi_agent_v2=false",
    "features.code_mode_host=true",
    "features.code_mode=false",
    "features.view_image=false",
    R"(memories.extract_model="extract-small")",
    R"(memories.consolidation_model="consolidate-large")",
    "analytics.enabled=false",
    "feedback.enabled=false",
    "otel.log_user_prompt=false",
    R"(otel.exporter="none")",
    R"(otel.trace_exporter="none")",
    R"(otel.metrics_exporter="none")",
    "features.plugins=true",
    "features.remote_plugin=true",
    "features.plugin_sharing=false",
    R"(model_providers.corvane.name="Corvane")",
    R"(model_providers.corvane.base_url="https://models.example.test/base/llm/v1")",
    R"(model_providers.corvane.wire_api="responses")",
    "model_providers.corvane.requires_dovuve_auth=true",
    "model_providers.corvane.request_max_retries=4",
    "model_providers.corvane.stream_max_retries=5",
    "model_providers.corvane.stream_idle_timeout_ms=300000",
};

TEST(SessionConfigOverrides, AreTheFixedListInOrder) {
  EXPECT_EQ(makeSessionConfigOverrides(typicalInputs()), kTypicalOverrides);
}

TEST(SessionConfigOverrides, WithoutRemotePluginsOnlyTheRemotePluginOverrideChanges) {
  auto inputs = typicalInputs();
  inputs.remotePlugins = false;
  auto expected = kTypicalOverrides;
  expected[19] = "features.remote_plugin=false";
  EXPECT_EQ(makeSessionConfigOverrides(inputs), expected);
}

TEST(SessionConfigOverrides, EscapeQuotesAndBackslashesOfTheRuntimeHomeButNotItsSlashes) {
  auto inputs = typicalInputs();
  inputs.vadedHome = R"(/tmp/my "odd" home\dir)";
  const auto overrides = makeSessionConfigOverrides(inputs);
  ASSERT_TRUE(overrides.has_value());
  EXPECT_EQ((*overrides)[2], R"(model_catalog_json="/tmp/my \"odd\" home\\dir/corvane-agent-models.json")");
}

TEST(SessionConfigOverrides, AppendTheProviderPathToTheServiceURL) {
  struct Case {
    std::string serviceURL;
    std::string expectedOverride;
  };
  const Case cases[] = {
      {"https://m.example.test/base", R"(model_providers.corvane.base_url="https://m.example.test/base/llm/v1")"},
      {"https://m.example.test/base/", R"(model_providers.corvane.base_url="https://m.example.test/base/llm/v1")"},
      {"https://m.example.test", R"(model_providers.corvane.base_url="https://m.example.test/llm/v1")"},
      {"http://127.0.0.1:8080/", R"(model_providers.corvane.base_url="http://127.0.0.1:8080/llm/v1")"},
      {"https://m.example.test/base?region=eu",
       R"(model_providers.corvane.base_url="https://m.example.test/base/llm/v1?region=eu")"},
  };
  for (const auto& [serviceURL, expectedOverride] : cases) {
    auto inputs = typicalInputs();
    inputs.modelServiceBaseURL = serviceURL;
    const auto overrides = makeSessionConfigOverrides(inputs);
    ASSERT_TRUE(overrides.has_value()) << serviceURL;
    EXPECT_EQ((*overrides)[22], expectedOverride) << serviceURL;
  }
}

TEST(SessionConfigOverrides, RejectAnInvalidMemoryModelNameInEitherPlace) {
  const std::string names[] = {"", " \t\n", "\xE3\x80\x80", "model\x01", "model\x7F", "a\xC2\x85" "b",
                               std::string(513, 'm')};
  for (const auto& name : names) {
    auto extraction = typicalInputs();
    extraction.memoryExtractionModel = name;
    EXPECT_EQ(makeSessionConfigOverrides(extraction), std::unexpected(ConfigurationFailure::memoryModelInvalid()))
        << name;
    auto consolidation = typicalInputs();
    consolidation.memoryConsolidationModel = name;
    EXPECT_EQ(makeSessionConfigOverrides(consolidation), std::unexpected(ConfigurationFailure::memoryModelInvalid()))
        << name;
  }
}

TEST(SessionConfigOverrides, CheckTheMemoryModelsBeforeEncodingAnything) {
  auto inputs = typicalInputs();
  inputs.vadedHome = "/tmp/\xFF";
  inputs.memoryConsolidationModel = "  ";
  EXPECT_EQ(makeSessionConfigOverrides(inputs), std::unexpected(ConfigurationFailure::memoryModelInvalid()));
}

TEST(SessionConfigOverrides, AcceptALongestAndANonASCIIMemoryModelName) {
  auto inputs = typicalInputs();
  inputs.memoryExtractionModel = std::string(512, 'm');
  inputs.memoryConsolidationModel = "mod\xC3\xA8le";
  const auto overrides = makeSessionConfigOverrides(inputs);
  ASSERT_TRUE(overrides.has_value());
  EXPECT_EQ((*overrides)[10], "memories.extract_model=\"" + std::string(512, 'm') + "\"");
  EXPECT_EQ((*overrides)[11], "memories.consolidation_model=\"mod\xC3\xA8le\"");
}

TEST(SessionConfigOverrides, FailToEncodeARuntimeHomeThatIsNotUTF8) {
  auto inputs = typicalInputs();
  inputs.vadedHome = "/tmp/\xFF";
  EXPECT_EQ(makeSessionConfigOverrides(inputs), std::unexpected(ConfigurationFailure::configEncodingFailed()));
}

TEST(EncodeOverrideValue, WritesAJSONStringLiteral) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(C:\dir\)", R"("C:\\dir\\")"},
      {"/a/b", R"("/a/b")"},
      {"line\nbreak\ttab\rreturn", R"("line\nbreak\ttab\rreturn")"},
      {std::string("nul\0", 4) + "\x01\x1F\b\f", R"("nul\u0000\u0001\u001f\b\f")"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(encodeOverrideValue(text), expected) << text;
}

TEST(EncodeOverrideValue, RejectsTextThatIsNotUTF8) {
  for (const std::string text : {"\xFF", "\xC3", "\xED\xA0\x80", "\xC0\xAF"}) {
    EXPECT_EQ(encodeOverrideValue(text), std::unexpected(ConfigurationFailure::configEncodingFailed())) << text;
  }
}

TEST(SessionConfigOverrides, BecomeTheLeadingDashCArgumentsOfTheAppServer) {
  const auto overrides = makeSessionConfigOverrides(typicalInputs());
  ASSERT_TRUE(overrides.has_value());

  std::vector<std::string> expected;
  for (const auto& entry : kTypicalOverrides) {
    expected.push_back("-c");
    expected.push_back(entry);
  }
  for (const char* argument : {"--listen", "stdio://", "--session-source", "app-server", "--strict-config"}) {
    expected.push_back(argument);
  }
  const auto arguments = vadedAppServerArguments(*overrides, std::nullopt, {});
  EXPECT_EQ(arguments.size(), 61u);
  EXPECT_EQ(arguments, expected);
}

TEST(CreateConfigurationDirectory, CreatesMissingParentsAndAcceptsAnExistingDirectory) {
  foundation::testing::TemporaryDirectory temporary;
  const auto home = temporary.path() / "Application Support" / "wayfern" / "vaded-home";

  ASSERT_TRUE(createConfigurationDirectory(home).has_value());
  EXPECT_TRUE(std::filesystem::is_directory(home));
  EXPECT_TRUE(createConfigurationDirectory(home).has_value());
}

TEST(CreateConfigurationDirectory, ReportsThePathAndTheSystemErrorCode) {
  foundation::testing::TemporaryDirectory temporary;
  const auto file = temporary.path() / "occupied";
  foundation::testing::writeTestFile(file, "not a directory");

  struct Case {
    std::filesystem::path directory;
    int code;
  };
  // An occupied path is "not a directory", whether it is the directory itself or a parent.
  const Case cases[] = {{file, ENOTDIR}, {file / "home", ENOTDIR}};
  for (const auto& [directory, code] : cases) {
    EXPECT_EQ(createConfigurationDirectory(directory),
              std::unexpected(ConfigurationFailure::directoryCreationFailed(directory.string(), code)))
        << directory;
  }
}

TEST(MacOSVadedCorvaneConfigurationFailure, NamesTheCaseAndItsPayload) {
  EXPECT_EQ(ConfigurationFailure::directoryCreationFailed("/x/y", 13).plainText(),
            R"(directoryCreationFailed(path: "/x/y", code: 13))");
  EXPECT_EQ(ConfigurationFailure::configEncodingFailed().qualifiedText(),
            "Wayfern.MacOSVadedCorvaneConfigurationFailure.configEncodingFailed");
  EXPECT_EQ(ConfigurationFailure::memoryModelInvalid().plainText(), "memoryModelInvalid");
  EXPECT_NE(ConfigurationFailure::directoryCreationFailed("/x", 13),
            ConfigurationFailure::directoryCreationFailed("/x", 2));
}

}  // namespace
}  // namespace wayfern
