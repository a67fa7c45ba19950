#include "app/agent_runtime/process/model_catalog/macos_vaded_corvane_agent_model_catalog_preparation.hpp"

#include <utility>

namespace wayfern {
namespace {

VadedAppServerFailure appServerFailure(const MacOSVadedCorvaneAgentModelCatalogWriterFailure& failure) {
  switch (failure.kind()) {
    case MacOSVadedCorvaneAgentModelCatalogWriterFailure::Case::writeFailed:
      return VadedAppServerFailure::agentModelCatalogWriteFailed(failure.path(), failure.code());
    case MacOSVadedCorvaneAgentModelCatalogWriterFailure::Case::catalogInvalid:
      return VadedAppServerFailure::agentModelCatalogInvalid();
  }
  return VadedAppServerFailure::agentModelCatalogInvalid();
}

}  // namespace

MacOSVadedCorvaneAgentModelCatalogPreparation::MacOSVadedCorvaneAgentModelCatalogPreparation(
    MacOSVadedCorvaneAgentModelCatalogWriter writer)
    : writer_(std::move(writer)) {}

std::expected<void, VadedAppServerFailure> MacOSVadedCorvaneAgentModelCatalogPreparation::prepare(
    const CorvaneModelInfoCatalog& catalog) const {
  const auto encoded = writer_.encodeCatalog(catalog);
  if (!encoded) return std::unexpected(appServerFailure(encoded.error()));
  const auto written = writer_.write(*encoded);
  if (!written) return std::unexpected(appServerFailure(written.error()));
  return {};
}

}  // namespace wayfern
