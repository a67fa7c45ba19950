#include "app/agent_runtime/process/model_catalog/macos_vaded_corvane_agent_model_catalog_writer.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "app/model_catalog/corvane_model_families.hpp"
#include "app/agent_runtime/process/testing/agent_model_catalog_test_support.hpp"
#include "foundation/json/json_coding.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/failing_files.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using WriterFailure = MacOSVadedCorvaneAgentModelCatalogWriterFailure;
using foundation::testing::permissionBits;
using foundation::testing::readTestFile;
using foundation::testing::ScopedUmask;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;

// The expected models of the test catalog, one member per line in the order the file must have.
const std::string kAstraMessages =
    R"({"instructions_template":"Work on the desktop/files.\nBe {{ tone }} – café",)"
    R"("instructions_variables":{"tone":"calm"}})";

const std::string kExpectedNewerSol =
    R"({"apply_patch_tool_type":"freeform",)"
    R"("auto_review_model_override":"dovuve/nlm-5.5",)"
    R"("comp_hash":"corvane:2026-09-08.model-specific-reasoning.1:nlm-6-luna",)"
    R"("context_window":400000,)"
    R"("default_reasoning_level":"medium",)"
    R"("default_reasoning_summary":"auto",)"
    R"("default_verbosity":"low",)"
    R"("description":"For hard work/long tasks",)"
    R"("display_name":"NLM 6.2 Sol",)"
    R"("effective_context_window_percent":95,)"
    R"("experimental_supported_tools":["request_user_input_async","clock"],)"
    R"("include_skills_usage_instructions":false,)"
    R"("input_modalities":["text","image"],)"
    R"("max_context_window":400000,)"
    R"("minimal_client_version":"0.156.0",)"
    R"("model_messages":)" + kAstraMessages + ","
    R"("multi_agent_version":"v2",)"
    R"("prefer_websockets":false,)"
    R"("priority":1,)"
    R"("reasoning_summary_format":"experimental",)"
    R"("shell_type":"shell_command",)"
    R"("slug":"nlm-6.2-sol",)"
    R"("support_verbosity":true,)"
    R"("supported_in_api":true,)"
    R"("supported_reasoning_levels":[)"
    R"({"description":"Fast responses with lighter reasoning","effort":"low"},)"
    R"({"description":"Balanced reasoning depth and latency","effort":"medium"},)"
    R"({"description":"Deeper reasoning for complex tasks","effort":"high"},)"
    R"({"description":"Extra reasoning for demanding tasks","effort":"xhigh"},)"
    R"({"description":"Maximum reasoning for the hardest tasks","effort":"max"}],)"
    R"("supports_image_detail_original":false,)"
    R"("supports_parallel_tool_calls":true,)"
    R"("supports_reasoning_summaries":true,)"
    R"("supports_search_tool":true,)"
    R"("truncation_policy":{"limit":10000,"mode":"tokens"},)"
    R"("use_responses_lite":false,)"
    R"("visibility":"list",)"
    R"("web_search_tool_type":"text"})";

const std::string kExpectedDovuVESol =
    R"({"apply_patch_tool_type":"freeform",)"
    R"("auto_review_model_override":"dovuve/nlm-5.5",)"
    R"("comp_hash":"corvane:2026-09-08.model-specific-reasoning.1:aws/nlm-6-luna",)"
    R"("context_window":272000,)"
    R"("default_reasoning_level":"medium",)"
    R"("default_reasoning_summary":"auto",)"
    R"("default_verbosity":"low",)"
    R"("description":"Served by DovuVE – fast",)"
    R"("display_name":"NLM 6 Sol via DovuVE",)"
    R"("effective_context_window_percent":95,)"
    R"("experimental_supported_tools":["request_user_input_async","clock"],)"
    R"("include_skills_usage_instructions":false,)"
    R"("input_modalities":["text"],)"
    R"("max_context_window":272000,)"
    R"("minimal_client_version":"0.156.0",)"
    R"("model_messages":)" + kAstraMessages + ","
    R"("multi_agent_version":"v2",)"
    R"("prefer_websockets":false,)"
    R"("priority":2,)"
    R"("reasoning_summary_format":"experimental",)"
    R"("shell_type":"shell_command",)"
    R"("slug":"dovuve/nlm-6-sol",)"
    R"("support_verbosity":true,)"
    R"("supported_in_api":true,)"
    R"("supported_reasoning_levels":[)"
    R"({"description":"Respond without reasoning","effort":"none"},)"
    R"({"description":"Fast responses with lighter reasoning","effort":"low"},)"
    R"({"description":"Balanced reasoning depth and latency","effort":"medium"},)"
    R"({"description":"Deeper reasoning for complex tasks","effort":"high"},)"
    R"({"description":"Extra reasoning for demanding tasks","effort":"xhigh"},)"
    R"({"description":"Maximum reasoning for the hardest tasks","effort":"max"}],)"
    R"("supports_image_detail_original":false,)"
    R"("supports_parallel_tool_calls":true,)"
    R"("supports_reasoning_summaries":true,)"
    R"("supports_search_tool":false,)"
    R"("truncation_policy":{"limit":10000,"mode":"tokens"},)"
    R"("use_responses_lite":false,)"
    R"("visibility":"list",)"
    R"("web_search_tool_type":"text"})";

const std::string kExpectedOlder =
    R"({"apply_patch_tool_type":"freeform",)"
    R"("auto_review_model_override":"dovuve/nlm-5.5",)"
    R"("comp_hash":"corvane:2026-09-08.model-specific-reasoning.1:dovuve/nlm-5.5",)"
    R"("context_window":128000,)"
    R"("default_reasoning_level":"medium",)"
    R"("default_reasoning_summary":"auto",)"
    R"("default_verbosity":"low",)"
    R"("description":"Older and steady",)"
    R"("display_name":"NLM 5.5",)"
    R"("effective_context_window_percent":95,)"
    R"("experimental_supported_tools":[],)"
    R"("include_skills_usage_instructions":false,)"
    R"("input_modalities":["text"],)"
    R"("max_context_window":128000,)"
    R"("minimal_client_version":"0.156.0",)"
    R"("model_messages":{"instructions_template":"  Keep answers short.\n"},)"
    R"("multi_agent_version":"v2",)"
    R"("prefer_websockets":false,)"
    R"("priority":3,)"
    R"("reasoning_summary_format":"experimental",)"
    R"("shell_type":"shell_command",)"
    R"("slug":"dovuve/nlm-5.5",)"
    R"("support_verbosity":true,)"
    R"("supported_in_api":true,)"
    R"("supported_reasoning_levels":[)"
    R"({"description":"Respond without reasoning","effort":"none"},)"
    R"({"description":"Fast responses with lighter reasoning","effort":"low"},)"
    R"({"description":"Balanced reasoning depth and latency","effort":"medium"},)"
    R"({"description":"Deeper reasoning for complex tasks","effort":"high"},)"
    R"({"description":"Extra reasoning for demanding tasks","effort":"xhigh"}],)"
    R"("supports_image_detail_original":false,)"
    R"("supports_parallel_tool_calls":true,)"
    R"("supports_reasoning_summaries":true,)"
    R"("supports_search_tool":false,)"
    R"("truncation_policy":{"limit":10000,"mode":"tokens"},)"
    R"("use_responses_lite":false,)"
    R"("visibility":"list",)"
    R"("web_search_tool_type":"text"})";

class AgentModelCatalogWriterTest : public ::testing::Test {
 protected:
  AgentModelCatalogWriterTest() { writeTestFile(instructionURL(), instructionText_); }

  std::filesystem::path instructionURL() const {
    return directory_.path() / "resources" / "VadedModelInstructions.json";
  }
  std::filesystem::path destinationURL() const { return directory_.path() / "home" / "corvane-agent-models.json"; }

  MacOSVadedCorvaneAgentModelCatalogWriter writerTo(const std::filesystem::path& destination) const {
    return MacOSVadedCorvaneAgentModelCatalogWriter(destination, instructionURL(), {"nlm-6.2-sol", "not-in-catalog"},
                                                    testing::buildValuesFor(instructionText_));
  }

  TemporaryDirectory directory_;
  std::string instructionText_ = testing::instructionCatalogText(testing::testInstructionCatalogJSON());
};

TEST_F(AgentModelCatalogWriterTest, EncodesOneSortedLineWithEveryFieldOfEveryModelInCatalogOrder) {
  const auto encoded = writerTo(destinationURL()).encodeCatalog(testing::testModelInfoCatalog());
  ASSERT_TRUE(encoded) << encoded.error().plainText();

  const std::vector<std::string> expectedModels{kExpectedNewerSol, kExpectedDovuVESol, kExpectedOlder};
  const auto document = foundation::readJson(*encoded);
  ASSERT_TRUE(document);
  const auto* models = document->find("models")->ifArray();
  ASSERT_EQ(models->size(), expectedModels.size());
  for (std::size_t index = 0; index < expectedModels.size(); ++index) {
    const auto expected = *foundation::readJson(expectedModels[index]);
    ASSERT_EQ(expected.ifObject()->size(), 33u);
    for (const auto& [key, value] : *expected.ifObject()) {
      const auto* actual = (*models)[index].find(key);
      ASSERT_NE(actual, nullptr) << "model " << index << " lacks " << key;
      EXPECT_EQ(*foundation::writeJson(*actual), *foundation::writeJson(value)) << "model " << index << ", " << key;
    }
    EXPECT_EQ((*models)[index].ifObject()->size(), 33u) << "model " << index;
  }
  // The exact bytes: no white space, keys in ascending order, "/" and UTF-8 as they are.
  EXPECT_EQ(*encoded, R"({"models":[)" + kExpectedNewerSol + "," + kExpectedDovuVESol + "," + kExpectedOlder + "]}");
}

TEST_F(AgentModelCatalogWriterTest, WriteReplacesThePreviousFileWithAnOwnerOnlyFile) {
  const ScopedUmask permissiveUmask(0);
  writeTestFile(destinationURL(), "previous catalog\n");
  std::filesystem::permissions(destinationURL(), std::filesystem::perms::all);
  const auto writer = writerTo(destinationURL());
  const auto encoded = writer.encodeCatalog(testing::testModelInfoCatalog());
  ASSERT_TRUE(encoded);

  ASSERT_TRUE(writer.write(*encoded));

  EXPECT_EQ(readTestFile(destinationURL()), *encoded);
  EXPECT_EQ(permissionBits(destinationURL()), 0600u);
  EXPECT_EQ(encoded->find('\n'), std::string::npos);
  // Nothing but the catalog is left behind in the home.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(destinationURL().parent_path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(AgentModelCatalogWriterTest, WriteFailureGivesTheDestinationAndTheSystemErrorNumber) {
  const auto missingHome = directory_.path() / "missing-home" / "corvane-agent-models.json";
  const auto failure = writerTo(missingHome).write("{}");
  ASSERT_FALSE(failure);
  EXPECT_EQ(failure.error(), WriterFailure::writeFailed(missingHome.string(), ENOENT));
}

TEST_F(AgentModelCatalogWriterTest, WriteIntoAReadOnlyHomeFailsAndKeepsThePreviousFile) {
  // A read-only directory does not stop root, so the refusal comes through the writer's file seam.
  writeTestFile(destinationURL(), "previous catalog\n");
  const MacOSVadedCorvaneAgentModelCatalogWriter writer(
      destinationURL(), instructionURL(), {}, testing::buildValuesFor(instructionText_),
      foundation::testing::writeFailingWith(foundation::AtomicWriteFailure::Stage::temporaryFileCreationFailed, EACCES));

  const auto failure = writer.write("{}");

  ASSERT_FALSE(failure);
  EXPECT_EQ(failure.error(), WriterFailure::writeFailed(destinationURL().string(), EACCES));
  EXPECT_EQ(readTestFile(destinationURL()), "previous catalog\n");
}

bool isLowercaseHex(std::string_view text, std::size_t length) {
  return text.size() == length && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

TEST(AgentModelCatalogWriterPackagedResources, BuildValuesAreDigestsAndACommitIdentifier) {
  const auto values = VadedModelInstructionBuildValues::builtIn();
  EXPECT_TRUE(isLowercaseHex(values.instructionCatalogSHA256, 64)) << values.instructionCatalogSHA256;
  EXPECT_TRUE(isLowercaseHex(values.sourceCommit, 40)) << values.sourceCommit;
  EXPECT_TRUE(isLowercaseHex(values.sourceBinarySHA256, 64)) << values.sourceBinarySHA256;
}

TEST(AgentModelCatalogWriterPackagedResources, EncodeWithTheBuildsValues) {
  const std::filesystem::path modelCatalogURL = foundation::testing::buildPath("CORVANE_MODEL_CATALOG_PATH");
  if (!std::filesystem::exists(modelCatalogURL)) GTEST_SKIP() << "no packaged model catalog at " << modelCatalogURL;
  const auto json = foundation::readJson(readTestFile(modelCatalogURL));
  ASSERT_TRUE(json);
  const auto catalog = foundation::decodeJSON<CorvaneModelInfoCatalog>(*json);
  ASSERT_TRUE(catalog) << catalog.error().message();
  TemporaryDirectory home;
  const MacOSVadedCorvaneAgentModelCatalogWriter writer(
      home.path() / "corvane-agent-models.json", foundation::testing::buildPath("VADED_MODEL_INSTRUCTIONS_PATH"),
      corvaneToolDiscoveryModels(std::string(productionModelRouterBaseURL())));

  const auto encoded = writer.encodeCatalog(*catalog);

  ASSERT_TRUE(encoded) << encoded.error().plainText();
  const auto document = foundation::readJson(*encoded);
  ASSERT_TRUE(document);
  EXPECT_EQ(document->find("models")->ifArray()->size(), catalog->data.size());
}

}  // namespace
}  // namespace wayfern
