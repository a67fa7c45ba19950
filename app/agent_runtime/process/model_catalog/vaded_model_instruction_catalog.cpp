#include "app/agent_runtime/process/model_catalog/vaded_model_instruction_catalog.hpp"

#include <array>
#include <utility>

#include "foundation/text/white_space.hpp"

namespace wayfern {
namespace {

struct InstructionKeyRow {
  std::string_view requestName;
  std::string_view instructionKey;
};

// Which instruction template each model the application offers takes; fixed in the application.
constexpr std::array<InstructionKeyRow, 20> kInstructionKeyRows{{
    {"nlm-6.2-astra", "nlm-6-astra"},
    {"nlm-6.2-sol", "nlm-6-astra"},
    {"aws/nlm-6.2-astra", "nlm-6-astra"},
    {"aws/nlm-6.2-sol", "nlm-6-astra"},
    {"nlm-6-astra", "nlm-6-astra"},
    {"nlm-6.1-sol", "nlm-6-astra"},
    {"nlm-6-sol", "nlm-6-astra"},
    {"nlm-6-luna", "nlm-6-astra"},
    {"dovuve/nlm-6-astra", "nlm-6-astra"},
    {"dovuve/nlm-6.1-sol", "nlm-6-astra"},
    {"dovuve/nlm-6-sol", "nlm-6-astra"},
    {"dovuve/nlm-6-luna", "nlm-6-astra"},
    {"nlm-5.6-luna", "nlm-5.6-luna"},
    {"dovuve/nlm-5.6-luna", "nlm-5.6-luna"},
    {"nlm-5.6-sol", "nlm-5.6-sol"},
    {"deepseek-flash", "nlm-5.6-sol"},
    {"dovuve/nlm-5.6-sol", "nlm-5.6-sol"},
    {"halvane-spark-1.3-contributor", "nlm-5.6-sol"},
    {"dovuve/nlm-5.5", "nlm-5.5"},
    {"dovuve/nlm-5.6-terra", "nlm-5.6-terra"},
}};

}  // namespace

std::expected<std::map<std::string, VadedModelInstructionTemplate>, VadedCorvaneAgentModelCatalogFailure>
VadedModelInstructionCatalog::templatesByModel(const VadedModelInstructionBuildValues& buildValues) const {
  const auto missing = std::unexpected(VadedCorvaneAgentModelCatalogFailure::modelInstructionsMissing);
  if (runtimeVersion != kVadedModelInstructionRuntimeVersion || sourceCommit != buildValues.sourceCommit ||
      sourceBinarySHA256 != buildValues.sourceBinarySHA256) {
    return missing;
  }
  std::map<std::string, VadedModelInstructionTemplate> templates;
  for (const auto& row : kInstructionKeyRows) {
    const auto found = models.find(std::string(row.instructionKey));
    if (found == models.end() || foundation::text::isBlank(found->second.instructionsTemplate)) return missing;
    templates.emplace(row.requestName, found->second);
  }
  return templates;
}

foundation::Decoded<VadedModelInstructionCatalog> fromJSON(const foundation::Json& json,
                                                           foundation::JsonTag<VadedModelInstructionCatalog>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(runtimeVersion, reader.required<std::string>("runtimeVersion"));
  FOUNDATION_TRY(sourceCommit, reader.required<std::string>("sourceCommit"));
  FOUNDATION_TRY(sourceBinarySHA256, reader.required<std::string>("sourceBinarySHA256"));
  FOUNDATION_TRY(modelsValue, reader.required<foundation::Json>("models"));
  const foundation::JsonObject* modelsObject = modelsValue.ifObject();
  if (!modelsObject) {
    return std::unexpected(foundation::insideKey(
        foundation::typeMismatch("Expected to decode Dictionary but found " +
                                 std::string(foundation::kindName(modelsValue.kind())) + " instead."),
        "models"));
  }
  std::map<std::string, VadedModelInstructionTemplate> models;
  for (const auto& [key, value] : *modelsObject) {
    auto instructionTemplate = foundation::decodeJSON<VadedModelInstructionTemplate>(value);
    if (!instructionTemplate) {
      return std::unexpected(
          foundation::insideKey(foundation::insideKey(std::move(instructionTemplate).error(), key), "models"));
    }
    models.emplace(key, std::move(*instructionTemplate));
  }
  return VadedModelInstructionCatalog{std::move(runtimeVersion), std::move(sourceCommit),
                                      std::move(sourceBinarySHA256), std::move(models)};
}

}  // namespace wayfern
