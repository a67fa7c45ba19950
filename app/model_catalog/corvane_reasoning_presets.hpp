#pragma once
// Which reasoning levels a model offers and which one is selected by default, resolved from its
// request name with a fixed table, so the conversation page and the agent runtime offer the same.
#include <string>
#include <vector>

#include "app/model_catalog/corvane_model_info_catalog.hpp"
#include "app/model_catalog/wayfern_agent_model_compatibility.hpp"

namespace wayfern {

struct CorvaneReasoningLevel {
  std::string effort;
  std::string description;
  friend bool operator==(const CorvaneReasoningLevel&, const CorvaneReasoningLevel&) = default;
};

foundation::Json toJSON(const CorvaneReasoningLevel& level);  // {"description", "effort"}
foundation::Decoded<CorvaneReasoningLevel> fromJSON(const foundation::Json& json,
                                                    foundation::JsonTag<CorvaneReasoningLevel>);

struct CorvaneAgentModelCompatibilityResolution {
  WayfernAgentModelCompatibility compatibility;  // always supported, without a reason
  std::string defaultReasoningLevel;  // empty for a reasoning model the table does not list
  std::vector<CorvaneReasoningLevel> supportedReasoningLevels;
  std::string description;  // the model's description

  // Never fails: an unlisted reasoning model gets no levels, which later validation rejects.
  static CorvaneAgentModelCompatibilityResolution resolve(const CorvaneModelInfo& model);
  friend bool operator==(const CorvaneAgentModelCompatibilityResolution&,
                         const CorvaneAgentModelCompatibilityResolution&) = default;
};

}  // namespace wayfern
