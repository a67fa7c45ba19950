#pragma once
// The model catalog file the agent runtime reads: {"models": [...]} in the order of the model
// information catalog, written only when the whole document is consistent.
#include <expected>
#include <string>
#include <vector>

#include "app/agent_runtime/process/model_catalog/vaded_corvane_agent_model.hpp"
#include "app/agent_runtime/process/model_catalog/vaded_corvane_agent_model_catalog_failure.hpp"

namespace wayfern {

struct VadedCorvaneAgentModelCatalogDocument {
  std::vector<VadedCorvaneAgentModel> models;

  // The document as one line of JSON (keys sorted, "/" unescaped, UTF-8), after checking in this
  // order: there are models; each model offers reasoning levels including its default one; no two
  // models share a slug; all models name the same auto-review model and exactly one model is it;
  // every model has a non-empty instruction template. The first failed check is reported.
  std::expected<std::string, VadedCorvaneAgentModelCatalogFailure> encodeValidated() const;

  friend bool operator==(const VadedCorvaneAgentModelCatalogDocument&,
                         const VadedCorvaneAgentModelCatalogDocument&) = default;
};

foundation::Json toJSON(const VadedCorvaneAgentModelCatalogDocument& document);

}  // namespace wayfern
