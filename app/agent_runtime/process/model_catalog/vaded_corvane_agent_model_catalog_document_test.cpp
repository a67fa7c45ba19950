#include "app/agent_runtime/process/model_catalog/vaded_corvane_agent_model_catalog_document.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "app/agent_runtime/process/testing/agent_model_catalog_test_support.hpp"
#include "app/agent_runtime/process/model_catalog/vaded_model_instruction_catalog.hpp"
#include "foundation/json/json_coding.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using CatalogFailure = VadedCorvaneAgentModelCatalogFailure;
using Models = std::vector<VadedCorvaneAgentModel>;

// The models of the test catalog, each with its instructions.
Models validModels() {
  const auto instructions =
      foundation::decodeJSON<VadedModelInstructionCatalog>(testing::testInstructionCatalogJSON());
  // Only the file digest is not compared here.
  const auto templates = instructions->templatesByModel(testing::buildValuesFor(""));
  return makeVadedCorvaneAgentModels(testing::testModelInfoCatalog(), *templates, {});
}

struct ValidationCase {
  std::string name;
  std::function<void(Models&)> change;
  CatalogFailure expected;
};

TEST(AgentModelCatalogDocument, ReportsTheFirstFailedCheckInOrder) {
  const std::vector<ValidationCase> cases{
      {"no models", [](Models& models) { models.clear(); }, CatalogFailure::modelsEmpty},
      {"no reasoning levels", [](Models& models) { models[1].supportedReasoningLevels.clear(); },
       CatalogFailure::reasoningLevelsInvalid},
      {"default level not offered", [](Models& models) { models[0].defaultReasoningLevel = "none"; },
       CatalogFailure::reasoningLevelsInvalid},
      {"empty default level", [](Models& models) { models[2].defaultReasoningLevel.clear(); },
       CatalogFailure::reasoningLevelsInvalid},
      {"duplicate slug", [](Models& models) { models[1].slug = models[0].slug; }, CatalogFailure::duplicateSlug},
      {"levels are checked before slugs",
       [](Models& models) {
         models[1].slug = models[0].slug;
         models[2].supportedReasoningLevels.clear();
       },
       CatalogFailure::reasoningLevelsInvalid},
      {"auto-review model names no model",
       [](Models& models) {
         for (auto& model : models) model.autoReviewModelOverride = "nlm-6-luna";
       },
       CatalogFailure::autoReviewModelNotFound},
      {"models disagree on the auto-review model",
       [](Models& models) { models[0].autoReviewModelOverride = models[0].slug; },
       CatalogFailure::autoReviewModelNotFound},
      {"slugs are checked before the auto-review model",
       [](Models& models) {
         models[1].slug = models[0].slug;
         models[0].autoReviewModelOverride = "nlm-6-luna";
       },
       CatalogFailure::duplicateSlug},
      {"model without instructions", [](Models& models) { models[1].modelMessages.reset(); },
       CatalogFailure::modelInstructionsMissing},
      {"empty instruction template", [](Models& models) { models[2].modelMessages->instructionsTemplate.clear(); },
       CatalogFailure::modelInstructionsMissing},
      {"auto-review model is checked before instructions",
       [](Models& models) {
         models[1].modelMessages.reset();
         models[2].autoReviewModelOverride = "nlm-6-luna";
       },
       CatalogFailure::autoReviewModelNotFound},
  };
  for (const auto& validationCase : cases) {
    SCOPED_TRACE(validationCase.name);
    VadedCorvaneAgentModelCatalogDocument document{validModels()};
    validationCase.change(document.models);
    const auto encoded = document.encodeValidated();
    ASSERT_FALSE(encoded);
    EXPECT_EQ(caseName(encoded.error()), caseName(validationCase.expected));
  }
}

TEST(AgentModelCatalogDocument, AModelWithoutVariablesOrInstructionsOmitsThoseKeys) {
  auto models = validModels();
  const auto written = toJSON(VadedCorvaneAgentModelCatalogDocument{models});
  const auto& olderMessages = *written.find("models")->ifArray()->at(2).find("model_messages");
  EXPECT_EQ(olderMessages.find("instructions_variables"), nullptr);
  EXPECT_NE(written.find("models")->ifArray()->at(0).find("model_messages")->find("instructions_variables"), nullptr);

  models[1].modelMessages.reset();
  const auto withoutInstructions = toJSON(VadedCorvaneAgentModelCatalogDocument{models});
  const auto& modelWithout = withoutInstructions.find("models")->ifArray()->at(1);
  EXPECT_EQ(modelWithout.find("model_messages"), nullptr);
  EXPECT_EQ(modelWithout.ifObject()->size(), 32u);
}

}  // namespace
}  // namespace wayfern
