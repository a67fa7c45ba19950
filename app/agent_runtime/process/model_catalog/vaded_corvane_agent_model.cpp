#include "app/agent_runtime/process/model_catalog/vaded_corvane_agent_model.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "app/model_catalog/corvane_model_families.hpp"
#include "app/agent_runtime/process/migration/compaction_hash_replacements.hpp"
#include "foundation/json/json_coding.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kMinimalClientVersion = "0.156.0";
constexpr std::int64_t kTruncationTokenLimit = 10000;
constexpr std::int64_t kEffectiveContextWindowPercent = 95;

// The models that are given the runtime's asynchronous user questions and clock.
constexpr std::array<std::string_view, 12> kExperimentalToolModels{
    "aws/nlm-6.2-astra", "aws/nlm-6.2-sol", "nlm-6.2-astra",      "nlm-6.2-sol",
    "nlm-6-astra",       "nlm-6.1-sol",     "nlm-6-sol",          "nlm-6-luna",
    "dovuve/nlm-6-astra", "dovuve/nlm-6.1-sol", "dovuve/nlm-6-sol", "dovuve/nlm-6-luna",
};

std::vector<std::string> experimentalSupportedTools(std::string_view requestName) {
  if (std::find(kExperimentalToolModels.begin(), kExperimentalToolModels.end(), requestName) ==
      kExperimentalToolModels.end()) {
    return {};
  }
  return {"request_user_input_async", "clock"};
}

std::optional<VadedModelInstructionTemplate> templateFor(
    const std::map<std::string, VadedModelInstructionTemplate>& templatesByModel, const std::string& requestName) {
  const auto found = templatesByModel.find(requestName);
  if (found == templatesByModel.end()) return std::nullopt;
  return found->second;
}

VadedCorvaneAgentModel makeModel(const CorvaneModelInfoCatalog& catalog, const CorvaneModelInfo& entry,
                                 std::int64_t priority,
                                 const std::map<std::string, VadedModelInstructionTemplate>& templatesByModel,
                                 const std::set<std::string>& toolDiscoveryModels) {
  auto reasoning = CorvaneAgentModelCompatibilityResolution::resolve(entry);
  return {
      .slug = entry.requestName,
      .preferWebSockets = false,
      .supportVerbosity = true,
      .defaultVerbosity = "low",
      .applyPatchToolType = "freeform",
      .webSearchToolType = "text",
      .inputModalities = entry.modelAttributes.input,
      .supportsImageDetailOriginal = false,
      .truncationPolicy = {.mode = "tokens", .limit = kTruncationTokenLimit},
      .supportsParallelToolCalls = true,
      .multiAgentVersion = "v2",
      .useResponsesLite = false,
      .includeSkillsUsageInstructions = false,
      .autoReviewModelOverride = catalog.autoReviewModelRequestName,
      .contextWindow = entry.contextWindow,
      .maxContextWindow = entry.contextWindow,
      .effectiveContextWindowPercent = kEffectiveContextWindowPercent,
      // Models of one compaction family share a compaction hash, so compacted history carries over between them.
      .compHash = "corvane:" + std::string(currentCompactionCompatibilityVersion) + ":" +
                  compactionFamilyModelID(entry.requestName),
      .reasoningSummaryFormat = "experimental",
      .defaultReasoningSummary = "auto",
      .displayName = entry.displayName,
      .description = entry.description,
      .defaultReasoningLevel = std::move(reasoning.defaultReasoningLevel),
      .supportedReasoningLevels = std::move(reasoning.supportedReasoningLevels),
      .shellType = "shell_command",
      .visibility = "list",
      .minimalClientVersion = std::string(kMinimalClientVersion),
      .supportedInAPI = true,
      .priority = priority,
      .supportsSearchTool = toolDiscoveryModels.contains(entry.requestName),
      .supportsReasoningSummaries = true,
      .modelMessages = templateFor(templatesByModel, entry.requestName),
      .experimentalSupportedTools = experimentalSupportedTools(entry.requestName),
  };
}

}  // namespace

std::vector<VadedCorvaneAgentModel> makeVadedCorvaneAgentModels(
    const CorvaneModelInfoCatalog& catalog,
    const std::map<std::string, VadedModelInstructionTemplate>& templatesByModel,
    const std::set<std::string>& toolDiscoveryModels) {
  std::vector<VadedCorvaneAgentModel> models;
  models.reserve(catalog.data.size());
  for (const auto& entry : catalog.data) {
    const auto priority = static_cast<std::int64_t>(models.size()) + 1;
    models.push_back(makeModel(catalog, entry, priority, templatesByModel, toolDiscoveryModels));
  }
  return models;
}

foundation::Json toJSON(const VadedCorvaneAgentModel& model) {
  foundation::JsonObjectWriter writer;
  writer.set("slug", model.slug)
      .set("prefer_websockets", model.preferWebSockets)
      .set("support_verbosity", model.supportVerbosity)
      .set("default_verbosity", model.defaultVerbosity)
      .set("apply_patch_tool_type", model.applyPatchToolType)
      .set("web_search_tool_type", model.webSearchToolType)
      .set("input_modalities", model.inputModalities)
      .set("supports_image_detail_original", model.supportsImageDetailOriginal)
      .set("truncation_policy", model.truncationPolicy)
      .set("supports_parallel_tool_calls", model.supportsParallelToolCalls)
      .set("multi_agent_version", model.multiAgentVersion)
      .set("use_responses_lite", model.useResponsesLite)
      .set("include_skills_usage_instructions", model.includeSkillsUsageInstructions)
      .set("auto_review_model_override", model.autoReviewModelOverride)
      .set("context_window", model.contextWindow)
      .set("max_context_window", model.maxContextWindow)
      .set("effective_context_window_percent", model.effectiveContextWindowPercent)
      .set("comp_hash", model.compHash)
      .set("reasoning_summary_format", model.reasoningSummaryFormat)
      .set("default_reasoning_summary", model.defaultReasoningSummary)
      .set("display_name", model.displayName)
      .set("description", model.description)
      .set("default_reasoning_level", model.defaultReasoningLevel)
      .set("supported_reasoning_levels", model.supportedReasoningLevels)
      .set("shell_type", model.shellType)
      .set("visibility", model.visibility)
      .set("minimal_client_version", model.minimalClientVersion)
      .set("supported_in_api", model.supportedInAPI)
      .set("priority", model.priority)
      .set("supports_search_tool", model.supportsSearchTool)
      .set("supports_reasoning_summaries", model.supportsReasoningSummaries)
      .setIfPresent("model_messages", model.modelMessages)
      .set("experimental_supported_tools", model.experimentalSupportedTools);
  return writer.done();
}

}  // namespace wayfern
