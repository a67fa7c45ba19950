#include "app/model_catalog/corvane_model_info_catalog.hpp"

#include <algorithm>
#include <unordered_set>

#include "app/model_catalog/repeated_values.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/json/string_enum.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern {
namespace {

using InfoCatalogFailure = CorvaneModelInfoCatalogValidationFailure;

constexpr std::size_t kMaximumTextBytes = 512;

constexpr foundation::StringEnumTable<CorvaneModelAPIType, 4> kAPITypeTexts{{
    {CorvaneModelAPIType::dovuVEResponses, "dovuve-responses"},
    {CorvaneModelAPIType::dovuVECompletions, "dovuve-completions"},
    {CorvaneModelAPIType::dezuzoradMessages, "dezuzorad-messages"},
    {CorvaneModelAPIType::googleGenerativeAI, "google-generative-ai"},
}};

std::optional<InfoCatalogFailure> checkInputs(const CorvaneModelInfo& model) {
  const auto& input = model.modelAttributes.input;
  if (input.empty() || holdsRepeatedValue(input)) return InfoCatalogFailure::inputModalitiesInvalid(model.requestName);
  const bool allSupported =
      std::all_of(input.begin(), input.end(), [](const std::string& kind) { return kind == "text" || kind == "image"; });
  if (!allSupported) return InfoCatalogFailure::inputModalityUnsupported(model.requestName);
  return std::nullopt;
}

std::optional<InfoCatalogFailure> checkModel(const CorvaneModelInfo& model) {
  if (!isValidModelInfoText(model.name)) return InfoCatalogFailure::nameInvalid();
  if (!isValidModelInfoText(model.requestName)) return InfoCatalogFailure::requestNameInvalid();
  if (!isValidModelInfoText(model.displayName)) return InfoCatalogFailure::displayNameInvalid(model.requestName);
  if (!isValidModelInfoText(model.description)) return InfoCatalogFailure::descriptionInvalid(model.requestName);
  if (model.contextWindow < 1) return InfoCatalogFailure::contextWindowInvalid(model.requestName);
  if (model.maxOutput && (*model.maxOutput < 1 || *model.maxOutput > model.contextWindow)) {
    return InfoCatalogFailure::maxOutputInvalid(model.requestName);
  }
  return checkInputs(model);
}

bool namesExactlyOneModel(const std::vector<CorvaneModelInfo>& models, const std::string& requestName) {
  return std::count_if(models.begin(), models.end(),
                       [&](const CorvaneModelInfo& model) { return model.requestName == requestName; }) == 1;
}

}  // namespace

std::string_view rawValue(CorvaneModelAPIType type) { return foundation::enumToString(kAPITypeTexts, type); }

bool isValidModelInfoText(std::string_view text) {
  if (text.size() > kMaximumTextBytes) return false;
  // A decoded JSON string is always valid UTF-8; other bytes cannot be a name.
  if (!foundation::text::isValidUTF8(text)) return false;
  if (foundation::text::isBlank(text)) return false;
  return !foundation::text::containsControlOrFormat(text);
}

foundation::Decoded<CorvaneModelInfoCatalog> CorvaneModelInfoCatalog::decode(std::string_view bytes) {
  auto json = foundation::readJson(bytes);
  if (!json) {
    return std::unexpected(foundation::dataCorrupted("The catalog is not valid JSON: " +
                                                     std::string(foundation::describe(json.error()))));
  }
  return foundation::decodeJSON<CorvaneModelInfoCatalog>(*json);
}

std::expected<void, CorvaneModelInfoCatalogValidationFailure> CorvaneModelInfoCatalog::validate() const {
  if (data.empty()) return std::unexpected(InfoCatalogFailure::modelsEmpty());
  if (!isValidModelInfoText(autoReviewModelRequestName)) {
    return std::unexpected(InfoCatalogFailure::autoReviewModelRequestNameInvalid());
  }
  if (!isValidModelInfoText(memoryExtractionModelRequestName)) {
    return std::unexpected(InfoCatalogFailure::memoryExtractionModelRequestNameInvalid());
  }
  if (!isValidModelInfoText(memoryConsolidationModelRequestName)) {
    return std::unexpected(InfoCatalogFailure::memoryConsolidationModelRequestNameInvalid());
  }
  std::unordered_set<std::string_view> seenRequestNames;
  seenRequestNames.reserve(data.size());
  for (const auto& model : data) {
    if (auto failure = checkModel(model)) return std::unexpected(std::move(*failure));
    if (!seenRequestNames.insert(model.requestName).second) {
      return std::unexpected(InfoCatalogFailure::duplicateRequestName(model.requestName));
    }
  }
  if (!namesExactlyOneModel(data, autoReviewModelRequestName)) {
    return std::unexpected(InfoCatalogFailure::autoReviewModelNotFound(autoReviewModelRequestName));
  }
  if (!namesExactlyOneModel(data, memoryExtractionModelRequestName)) {
    return std::unexpected(InfoCatalogFailure::memoryExtractionModelNotFound(memoryExtractionModelRequestName));
  }
  if (!namesExactlyOneModel(data, memoryConsolidationModelRequestName)) {
    return std::unexpected(InfoCatalogFailure::memoryConsolidationModelNotFound(memoryConsolidationModelRequestName));
  }
  return {};
}

foundation::Json toJSON(CorvaneModelAPIType type) { return foundation::Json(rawValue(type)); }

foundation::Decoded<CorvaneModelAPIType> fromJSON(const foundation::Json& json,
                                                  foundation::JsonTag<CorvaneModelAPIType>) {
  return foundation::decodeStringEnum(json, kAPITypeTexts, "CorvaneModelAPIType");
}

}  // namespace wayfern
