#include "app/agent_runtime/process/model_catalog/vaded_corvane_agent_model_catalog_document.hpp"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>

#include "foundation/contract/contract_violation.hpp"
#include "foundation/json/json_coding.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using CatalogFailure = VadedCorvaneAgentModelCatalogFailure;

bool offersDefaultReasoningLevel(const VadedCorvaneAgentModel& model) {
  const auto& levels = model.supportedReasoningLevels;
  return std::any_of(levels.begin(), levels.end(),
                     [&](const CorvaneReasoningLevel& level) { return level.effort == model.defaultReasoningLevel; });
}

bool slugsAreDistinct(const std::vector<VadedCorvaneAgentModel>& models) {
  std::set<std::string_view> slugs;
  return std::all_of(models.begin(), models.end(),
                     [&](const VadedCorvaneAgentModel& model) { return slugs.insert(model.slug).second; });
}

bool autoReviewModelIsOneModel(const std::vector<VadedCorvaneAgentModel>& models) {
  std::set<std::string_view> autoReviewModels;
  for (const auto& model : models) autoReviewModels.insert(model.autoReviewModelOverride);
  if (autoReviewModels.size() != 1) return false;
  const std::string_view autoReviewModel = *autoReviewModels.begin();
  return std::count_if(models.begin(), models.end(), [&](const VadedCorvaneAgentModel& model) {
           return model.slug == autoReviewModel;
         }) == 1;
}

bool hasInstructions(const VadedCorvaneAgentModel& model) {
  return model.modelMessages && !model.modelMessages->instructionsTemplate.empty();
}

}  // namespace

std::expected<std::string, CatalogFailure> VadedCorvaneAgentModelCatalogDocument::encodeValidated() const {
  if (models.empty()) return std::unexpected(CatalogFailure::modelsEmpty);
  if (!std::all_of(models.begin(), models.end(), offersDefaultReasoningLevel)) {
    return std::unexpected(CatalogFailure::reasoningLevelsInvalid);
  }
  if (!slugsAreDistinct(models)) return std::unexpected(CatalogFailure::duplicateSlug);
  if (!autoReviewModelIsOneModel(models)) return std::unexpected(CatalogFailure::autoReviewModelNotFound);
  if (!std::all_of(models.begin(), models.end(), hasInstructions)) {
    return std::unexpected(CatalogFailure::modelInstructionsMissing);
  }
  auto text = foundation::writeJson(toJSON(*this));
  // Every value is text, an integer or a boolean; only a non-finite number could fail the writer.
  if (!text) foundation::contractViolation("the agent model catalog holds a number that cannot be written");
  return std::move(*text);
}

foundation::Json toJSON(const VadedCorvaneAgentModelCatalogDocument& document) {
  return foundation::JsonObjectWriter().set("models", document.models).done();
}

}  // namespace wayfern
