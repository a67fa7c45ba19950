#include "app/agent_runtime/process/model_catalog/vaded_model_instruction_catalog.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "app/agent_runtime/process/testing/agent_model_catalog_test_support.hpp"

namespace wayfern {
namespace {

using foundation::Json;

VadedModelInstructionCatalog testCatalog() {
  return *foundation::decodeJSON<VadedModelInstructionCatalog>(testing::testInstructionCatalogJSON());
}

TEST(ModelInstructionCatalog, DecodesTemplatesWithAndWithoutVariables) {
  const auto catalog = testCatalog();
  EXPECT_EQ(catalog.runtimeVersion, "0.156.0");
  EXPECT_EQ(catalog.sourceCommit, testing::kTestSourceCommit);
  EXPECT_EQ(catalog.sourceBinarySHA256, testing::kTestSourceBinarySHA256);
  ASSERT_EQ(catalog.models.size(), 5u);
  EXPECT_EQ(catalog.models.at("nlm-6-astra").instructionsVariables,
            (std::map<std::string, std::string>{{"tone", "calm"}}));
  EXPECT_EQ(catalog.models.at("nlm-5.5"), (VadedModelInstructionTemplate{"  Keep answers short.\n", std::nullopt}));
}

TEST(ModelInstructionCatalog, EveryKeyIsRequiredAndVariablesAreTexts) {
  const std::vector<std::pair<std::string, std::function<void(Json&)>>> cases{
      {"runtimeVersion", [](Json& json) { json.ifObject()->erase("runtimeVersion"); }},
      {"sourceCommit", [](Json& json) { json.ifObject()->erase("sourceCommit"); }},
      {"sourceBinarySHA256", [](Json& json) { json.ifObject()->erase("sourceBinarySHA256"); }},
      {"models", [](Json& json) { json.ifObject()->erase("models"); }},
      {"models as a list", [](Json& json) { json.ifObject()->at("models") = foundation::JsonArray{}; }},
      {"instructions_template",
       [](Json& json) { json.ifObject()->at("models").ifObject()->at("nlm-5.5") = foundation::JsonObject{}; }},
      {"instructions_variables",
       [](Json& json) {
         json.ifObject()->at("models").ifObject()->at("nlm-5.5") = foundation::JsonObject{
             {"instructions_template", "Short."}, {"instructions_variables", foundation::JsonObject{{"tone", 3}}}};
       }},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    auto json = testing::testInstructionCatalogJSON();
    change(json);
    EXPECT_FALSE(foundation::decodeJSON<VadedModelInstructionCatalog>(json));
  }
}

TEST(ModelInstructionCatalog, GivesEachKnownRequestNameTheTemplateOfItsInstructionKey) {
  const auto catalog = testCatalog();
  const auto templates = catalog.templatesByModel(testing::buildValuesFor(""));
  ASSERT_TRUE(templates);

  const std::map<std::string, std::string> expectedKeys{
      {"nlm-6.2-astra", "nlm-6-astra"},          {"nlm-6.2-sol", "nlm-6-astra"},
      {"aws/nlm-6.2-astra", "nlm-6-astra"},      {"aws/nlm-6.2-sol", "nlm-6-astra"},
      {"nlm-6-astra", "nlm-6-astra"},            {"nlm-6.1-sol", "nlm-6-astra"},
      {"nlm-6-sol", "nlm-6-astra"},              {"nlm-6-luna", "nlm-6-astra"},
      {"dovuve/nlm-6-astra", "nlm-6-astra"},     {"dovuve/nlm-6.1-sol", "nlm-6-astra"},
      {"dovuve/nlm-6-sol", "nlm-6-astra"},       {"dovuve/nlm-6-luna", "nlm-6-astra"},
      {"nlm-5.6-luna", "nlm-5.6-luna"},          {"dovuve/nlm-5.6-luna", "nlm-5.6-luna"},
      {"nlm-5.6-sol", "nlm-5.6-sol"},            {"deepseek-flash", "nlm-5.6-sol"},
      {"dovuve/nlm-5.6-sol", "nlm-5.6-sol"},     {"halvane-spark-1.3-contributor", "nlm-5.6-sol"},
      {"dovuve/nlm-5.5", "nlm-5.5"},             {"dovuve/nlm-5.6-terra", "nlm-5.6-terra"},
  };
  ASSERT_EQ(templates->size(), expectedKeys.size());
  for (const auto& [requestName, instructionKey] : expectedKeys) {
    ASSERT_TRUE(templates->contains(requestName)) << requestName;
    EXPECT_EQ(templates->at(requestName), catalog.models.at(instructionKey)) << requestName;
  }
}

}  // namespace
}  // namespace wayfern
