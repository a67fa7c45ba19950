#pragma once
// The instruction catalog packaged with the runtime ("VadedModelInstructions.json"): the instruction
// templates of the runtime version the application ships, keyed by instruction key, with the source
// commit and binary digest of that runtime. Every key is required.
#include <expected>
#include <map>
#include <string>
#include <string_view>

#include "app/agent_runtime/process/model_catalog/vaded_corvane_agent_model_catalog_failure.hpp"
#include "app/agent_runtime/process/model_catalog/vaded_model_instruction_build_values.hpp"
#include "app/agent_runtime/process/model_catalog/vaded_model_instruction_template.hpp"
#include "foundation/json/json_coding.hpp"

namespace wayfern {

// The runtime version whose templates the application was built against.
inline constexpr std::string_view kVadedModelInstructionRuntimeVersion = "0.156.0";

struct VadedModelInstructionCatalog {
  std::string runtimeVersion;
  std::string sourceCommit;
  std::string sourceBinarySHA256;
  std::map<std::string, VadedModelInstructionTemplate> models;  // by instruction key

  // The template of every model request name the application knows, as stored (untrimmed, with its
  // variables). Fails with modelInstructionsMissing when the catalog is not the built one (runtime
  // version, source commit or binary digest differ) or when an instruction key the application needs
  // is missing or holds a template that is only white space.
  std::expected<std::map<std::string, VadedModelInstructionTemplate>, VadedCorvaneAgentModelCatalogFailure>
  templatesByModel(const VadedModelInstructionBuildValues& buildValues) const;

  friend bool operator==(const VadedModelInstructionCatalog&, const VadedModelInstructionCatalog&) = default;
};

foundation::Decoded<VadedModelInstructionCatalog> fromJSON(const foundation::Json& json,
                                                           foundation::JsonTag<VadedModelInstructionCatalog>);

}  // namespace wayfern
