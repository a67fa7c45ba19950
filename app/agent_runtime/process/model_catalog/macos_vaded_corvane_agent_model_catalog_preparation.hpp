#pragma once
// The pre-launch step that regenerates the runtime's model catalog file from the loaded model
// information catalog, so every launch reads a file made from the packaged resources.
#include <expected>

#include "app/model_catalog/corvane_model_info_catalog.hpp"
#include "app/agent_runtime/process/model_catalog/macos_vaded_corvane_agent_model_catalog_writer.hpp"
#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure.hpp"

namespace wayfern {

class MacOSVadedCorvaneAgentModelCatalogPreparation {
 public:
  explicit MacOSVadedCorvaneAgentModelCatalogPreparation(MacOSVadedCorvaneAgentModelCatalogWriter writer);

  const MacOSVadedCorvaneAgentModelCatalogWriter& writer() const { return writer_; }

  // Encodes, then writes. Fails with agentModelCatalogInvalid (the previous file is left as it was)
  // or agentModelCatalogWriteFailed(path, code).
  std::expected<void, VadedAppServerFailure> prepare(const CorvaneModelInfoCatalog& catalog) const;

 private:
  MacOSVadedCorvaneAgentModelCatalogWriter writer_;
};

}  // namespace wayfern
