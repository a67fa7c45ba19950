#pragma once
// Generates the model catalog file the agent runtime reads ("corvane-agent-models.json" in the
// runtime home) from the model information catalog and the packaged instruction catalog, and
// writes it. The writer holds no state beyond its configuration.
#include <expected>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "app/model_catalog/corvane_model_info_catalog.hpp"
#include "app/agent_runtime/process/model_catalog/macos_vaded_corvane_agent_model_catalog_writer_failure.hpp"
#include "app/agent_runtime/process/model_catalog/vaded_model_instruction_build_values.hpp"
#include "foundation/files/atomic_file.hpp"

namespace wayfern {

class MacOSVadedCorvaneAgentModelCatalogWriter {
 public:
  // `toolDiscoveryModels`: request names offered the tool-search tool. `buildValues`: what the
  // instruction catalog must match; the build's own unless a test brings its own catalog.
  // `writeFile`: foundation::writeFileAtomically unless a test brings a write that fails.
  MacOSVadedCorvaneAgentModelCatalogWriter(
      std::filesystem::path destinationURL, std::filesystem::path instructionURL,
      std::set<std::string> toolDiscoveryModels,
      VadedModelInstructionBuildValues buildValues = VadedModelInstructionBuildValues::builtIn(),
      foundation::AtomicFileWriter writeFile = {});

  const std::filesystem::path& destinationURL() const { return destinationURL_; }
  const std::filesystem::path& instructionURL() const { return instructionURL_; }
  const std::set<std::string>& toolDiscoveryModels() const { return toolDiscoveryModels_; }

  // The catalog file's bytes: one line of JSON, one model per catalog entry in catalog order. Fails
  // with catalogInvalid when the model information catalog is invalid, the instruction catalog is
  // unreadable or not byte for byte the one the application was built with, or the generated models
  // are inconsistent.
  std::expected<std::string, MacOSVadedCorvaneAgentModelCatalogWriterFailure> encodeCatalog(
      const CorvaneModelInfoCatalog& catalog) const;

  // Replaces the destination in one rename with a file of mode 0600. Fails with writeFailed
  // (destination, system error number); the previous file then stays as it was.
  std::expected<void, MacOSVadedCorvaneAgentModelCatalogWriterFailure> write(std::string_view bytes) const;

 private:
  std::filesystem::path destinationURL_;
  std::filesystem::path instructionURL_;
  std::set<std::string> toolDiscoveryModels_;
  VadedModelInstructionBuildValues buildValues_;
  foundation::AtomicFileWriter writeFile_;
};

}  // namespace wayfern
