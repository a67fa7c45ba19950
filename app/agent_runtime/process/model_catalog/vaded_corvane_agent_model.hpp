#pragma once
// One model as the agent runtime's model catalog describes it: what it is called, how it is
// prompted and which runtime features it uses. Every field is written; `modelMessages` only when
// the model has instructions.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/model_catalog/corvane_model_info_catalog.hpp"
#include "app/model_catalog/corvane_reasoning_presets.hpp"
#include "app/agent_runtime/process/model_catalog/vaded_corvane_truncation_policy.hpp"
#include "app/agent_runtime/process/model_catalog/vaded_model_instruction_template.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

// A record: one model of the runtime's catalog, field by field as the catalog file writes it.
struct VadedCorvaneAgentModel {
  std::string slug;
  bool preferWebSockets = false;
  bool supportVerbosity = false;
  std::string defaultVerbosity;
  std::string applyPatchToolType;
  std::string webSearchToolType;
  std::vector<std::string> inputModalities;
  bool supportsImageDetailOriginal = false;
  VadedCorvaneTruncationPolicy truncationPolicy;
  bool supportsParallelToolCalls = false;
  std::string multiAgentVersion;
  bool useResponsesLite = false;
  bool includeSkillsUsageInstructions = false;
  std::string autoReviewModelOverride;
  std::int64_t contextWindow = 0;
  std::int64_t maxContextWindow = 0;
  std::int64_t effectiveContextWindowPercent = 0;
  std::string compHash;
  std::string reasoningSummaryFormat;
  std::string defaultReasoningSummary;
  std::string displayName;
  std::string description;
  std::string defaultReasoningLevel;
  std::vector<CorvaneReasoningLevel> supportedReasoningLevels;
  std::string shellType;
  std::string visibility;
  std::string minimalClientVersion;
  bool supportedInAPI = false;
  std::int64_t priority = 0;
  bool supportsSearchTool = false;
  bool supportsReasoningSummaries = false;
  std::optional<VadedModelInstructionTemplate> modelMessages;
  std::vector<std::string> experimentalSupportedTools;

  friend bool operator==(const VadedCorvaneAgentModel&, const VadedCorvaneAgentModel&) = default;
};

// One model per catalog entry, in catalog order; `priority` is the entry's position counting from 1.
// `templatesByModel` maps request names to their instructions; an entry it does not name gets no
// `modelMessages`. `toolDiscoveryModels` names the models offered the tool-search tool.
std::vector<VadedCorvaneAgentModel> makeVadedCorvaneAgentModels(
    const CorvaneModelInfoCatalog& catalog,
    const std::map<std::string, VadedModelInstructionTemplate>& templatesByModel,
    const std::set<std::string>& toolDiscoveryModels);

foundation::Json toJSON(const VadedCorvaneAgentModel& model);

}  // namespace wayfern
