#pragma once
// The validated model catalog: the routes the application offers, grouped by provider, with their
// wire identifiers, limits, reasoning levels and agent compatibility. Reading checks the JSON shape
// only; `validate` checks the content and reports the first problem.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "app/model_catalog/corvane_model_catalog_validation_failure.hpp"
#include "app/model_catalog/corvane_model_info_catalog.hpp"
#include "app/model_catalog/corvane_reasoning_presets.hpp"
#include "app/model_catalog/wayfern_agent_model_compatibility.hpp"
#include "foundation/json/json_record.hpp"

namespace wayfern {

// The request format of a route's upstream: the same cases and texts as the model information's.
using CorvaneModelAPIFormat = CorvaneModelAPIType;

// A record: one route of the catalog, its wire identifiers, limits and reasoning levels.
struct CorvaneModelRoute {
  std::string id;
  std::string wireModelID;
  CorvaneModelAPIFormat apiFormat = CorvaneModelAPIFormat::dovuVEResponses;
  std::string displayName;
  std::string description;
  std::int64_t displayOrder = 0;
  std::int64_t contextWindow = 0;
  std::int64_t maxContextWindow = 0;
  std::int64_t effectiveContextWindowPercent = 0;
  std::vector<std::string> inputModalities;
  bool supportsParallelToolCalls = false;
  bool supportsReasoningSummaries = false;
  std::string webSearchToolType;
  bool supportsSearchTool = false;
  std::string defaultReasoningLevel;
  std::vector<CorvaneReasoningLevel> supportedReasoningLevels;
  WayfernAgentModelCompatibility agentCompatibility;
  friend bool operator==(const CorvaneModelRoute&, const CorvaneModelRoute&) = default;
};
FOUNDATION_JSON_RECORD_KEYED(CorvaneModelRoute, (id, "id"), (wireModelID, "wire_model_id"), (apiFormat, "api_format"),
                             (displayName, "display_name"), (description, "description"),
                             (displayOrder, "display_order"), (contextWindow, "context_window"),
                             (maxContextWindow, "max_context_window"),
                             (effectiveContextWindowPercent, "effective_context_window_percent"),
                             (inputModalities, "input_modalities"),
                             (supportsParallelToolCalls, "supports_parallel_tool_calls"),
                             (supportsReasoningSummaries, "supports_reasoning_summaries"),
                             (webSearchToolType, "web_search_tool_type"), (supportsSearchTool, "supports_search_tool"),
                             (defaultReasoningLevel, "default_reasoning_level"),
                             (supportedReasoningLevels, "supported_reasoning_levels"),
                             (agentCompatibility, "agent_compatibility"))

struct CorvaneModelProvider {
  std::string id;
  std::string displayName;
  std::vector<CorvaneModelRoute> routes;
  friend bool operator==(const CorvaneModelProvider&, const CorvaneModelProvider&) = default;
};
FOUNDATION_JSON_RECORD_KEYED(CorvaneModelProvider, (id, "id"), (displayName, "display_name"), (routes, "routes"))

struct CorvaneModelCatalog {
  std::string revision;
  std::vector<CorvaneModelProvider> providers;
  std::vector<std::string> allowedRouteIDs;  // every route id once, in ascending display order

  static std::expected<void, CorvaneModelCatalogValidationFailure> validate(
      const std::string& revision, const std::vector<CorvaneModelProvider>& providers,
      const std::vector<std::string>& allowedRouteIDs);
  std::expected<void, CorvaneModelCatalogValidationFailure> validate() const {
    return validate(revision, providers, allowedRouteIDs);
  }
  friend bool operator==(const CorvaneModelCatalog&, const CorvaneModelCatalog&) = default;
};
FOUNDATION_JSON_RECORD_KEYED(CorvaneModelCatalog, (revision, "revision"), (providers, "providers"),
                             (allowedRouteIDs, "allowed_route_ids"))


}  // namespace wayfern
