#pragma once
// The packaged model information catalog ("CorvaneModelCatalog.json"): the models the application
// offers and the three models it uses for automatic review and memory. Reading checks the shape only;
// `validate` checks the content and reports the first problem.
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/model_catalog/corvane_model_catalog_validation_failure.hpp"
#include "app/model_catalog/corvane_model_info_catalog_validation_failure.hpp"
#include "foundation/json/json_record.hpp"

namespace wayfern {

struct CorvaneModelCatalog;

enum class CorvaneModelAPIType { dovuVEResponses, dovuVECompletions, dezuzoradMessages, googleGenerativeAI };

// "dovuve-responses", "dovuve-completions", "dezuzorad-messages", "google-generative-ai".
std::string_view rawValue(CorvaneModelAPIType type);

struct CorvaneModelAttributes {
  bool reasoning = false;
  std::vector<std::string> input;  // "text" and/or "image"
  friend bool operator==(const CorvaneModelAttributes&, const CorvaneModelAttributes&) = default;
};
FOUNDATION_JSON_RECORD(CorvaneModelAttributes, reasoning, input)

struct CorvaneModelInfo {
  std::string name;
  std::string requestName;
  std::string displayName;
  std::string description;
  CorvaneModelAPIType apiType = CorvaneModelAPIType::dovuVEResponses;
  std::int64_t contextWindow = 0;
  std::optional<std::int64_t> maxOutput;
  CorvaneModelAttributes modelAttributes;

  // The nine lines this model adds to the catalog's fingerprint.
  std::vector<std::string> fingerprintLines() const;
  friend bool operator==(const CorvaneModelInfo&, const CorvaneModelInfo&) = default;
};
FOUNDATION_JSON_RECORD_KEYED(CorvaneModelInfo, (name, "name"), (requestName, "request_name"), (displayName, "display_name"),
                             (description, "description"), (apiType, "api_type"), (contextWindow, "context_window"),
                             (maxOutput, "max_output"), (modelAttributes, "model_attr"))

struct CorvaneModelInfoCatalog {
  std::string autoReviewModelRequestName;
  std::string memoryExtractionModelRequestName;
  std::string memoryConsolidationModelRequestName;
  std::vector<CorvaneModelInfo> data;

  // The catalog file's bytes read as JSON and decoded; text that is not JSON fails as corrupted data.
  // Checks the shape only.
  static foundation::Decoded<CorvaneModelInfoCatalog> decode(std::string_view bytes);

  std::expected<void, CorvaneModelInfoCatalogValidationFailure> validate() const;
  // The model catalog of a validated information catalog: one route per model, grouped by display
  // provider, with `supportsSearchTool` on the tool-discovery models. Fails only when the finished
  // catalog fails its own validation (a reasoning model without presets, an overlong provider id).
  std::expected<CorvaneModelCatalog, CorvaneModelCatalogValidationFailure> project(
      const std::set<std::string>& toolDiscoveryModels) const;
  // "corvane-" + SHA-256 (lower-case hex) of the schema tag, the three request names and every
  // model's fingerprint lines, joined by line feeds. Equal catalogs give equal revisions.
  std::string fingerprintRevision() const;
  friend bool operator==(const CorvaneModelInfoCatalog&, const CorvaneModelInfoCatalog&) = default;
};
FOUNDATION_JSON_RECORD_KEYED(CorvaneModelInfoCatalog,
                             (autoReviewModelRequestName, "auto_review_model_request_name"),
                             (memoryExtractionModelRequestName, "memory_extraction_model_request_name"),
                             (memoryConsolidationModelRequestName, "memory_consolidation_model_request_name"),
                             (data, "data"))

// The text rule of names in the catalog: something left after trimming white space and line breaks,
// at most 512 UTF-8 bytes, no control or format character.
bool isValidModelInfoText(std::string_view text);
// A model request name follows the same rule.
inline bool isValidModelRequestName(std::string_view text) { return isValidModelInfoText(text); }

foundation::Json toJSON(CorvaneModelAPIType type);
foundation::Decoded<CorvaneModelAPIType> fromJSON(const foundation::Json& json, foundation::JsonTag<CorvaneModelAPIType>);

}  // namespace wayfern
