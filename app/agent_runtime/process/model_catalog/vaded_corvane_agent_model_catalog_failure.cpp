#include "app/agent_runtime/process/model_catalog/vaded_corvane_agent_model_catalog_failure.hpp"

namespace wayfern {

std::string_view caseName(VadedCorvaneAgentModelCatalogFailure failure) {
  switch (failure) {
    case VadedCorvaneAgentModelCatalogFailure::modelsEmpty:
      return "modelsEmpty";
    case VadedCorvaneAgentModelCatalogFailure::duplicateSlug:
      return "duplicateSlug";
    case VadedCorvaneAgentModelCatalogFailure::autoReviewModelNotFound:
      return "autoReviewModelNotFound";
    case VadedCorvaneAgentModelCatalogFailure::reasoningLevelsInvalid:
      return "reasoningLevelsInvalid";
    case VadedCorvaneAgentModelCatalogFailure::modelInstructionsMissing:
      return "modelInstructionsMissing";
  }
  return "unknown";
}

}  // namespace wayfern
