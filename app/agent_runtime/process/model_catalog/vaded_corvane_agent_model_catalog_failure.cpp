#include "app/agent_runtime/process/model_catalog/vaded_corvane_agent_model_catalog_failure.hpp"

namespace wayfern {

std::string_view caseName(VadedCorvaneAgentModelCatalogFailure failure) {
  return foundation::caseName(failure);
}

}  // namespace wayfern
