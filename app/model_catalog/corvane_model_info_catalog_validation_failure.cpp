#include "app/model_catalog/corvane_model_info_catalog_validation_failure.hpp"

#include "foundation/text/failure_text.hpp"

namespace wayfern {

using Failure = CorvaneModelInfoCatalogValidationFailure;

Failure Failure::autoReviewModelNotFound(std::string requestName) {
  return {Case::autoReviewModelNotFound, std::move(requestName)};
}
Failure Failure::memoryExtractionModelNotFound(std::string requestName) {
  return {Case::memoryExtractionModelNotFound, std::move(requestName)};
}
Failure Failure::memoryConsolidationModelNotFound(std::string requestName) {
  return {Case::memoryConsolidationModelNotFound, std::move(requestName)};
}
Failure Failure::displayNameInvalid(std::string requestName) {
  return {Case::displayNameInvalid, std::move(requestName)};
}
Failure Failure::descriptionInvalid(std::string requestName) {
  return {Case::descriptionInvalid, std::move(requestName)};
}
Failure Failure::duplicateRequestName(std::string requestName) {
  return {Case::duplicateRequestName, std::move(requestName)};
}
Failure Failure::contextWindowInvalid(std::string requestName) {
  return {Case::contextWindowInvalid, std::move(requestName)};
}
Failure Failure::maxOutputInvalid(std::string requestName) { return {Case::maxOutputInvalid, std::move(requestName)}; }
Failure Failure::inputModalitiesInvalid(std::string requestName) {
  return {Case::inputModalitiesInvalid, std::move(requestName)};
}
Failure Failure::inputModalityUnsupported(std::string requestName) {
  return {Case::inputModalityUnsupported, std::move(requestName)};
}
Failure Failure::modelsEmpty() { return {Case::modelsEmpty, {}}; }
Failure Failure::autoReviewModelRequestNameInvalid() { return {Case::autoReviewModelRequestNameInvalid, {}}; }
Failure Failure::memoryExtractionModelRequestNameInvalid() {
  return {Case::memoryExtractionModelRequestNameInvalid, {}};
}
Failure Failure::memoryConsolidationModelRequestNameInvalid() {
  return {Case::memoryConsolidationModelRequestNameInvalid, {}};
}
Failure Failure::nameInvalid() { return {Case::nameInvalid, {}}; }
Failure Failure::requestNameInvalid() { return {Case::requestNameInvalid, {}}; }

std::string_view Failure::code() const {
  return foundation::caseName(kind_);
}

std::string Failure::plainText() const {
  foundation::FailureText text(code());
  if (kind_ == Case::duplicateRequestName) {
    text.text("", requestName_);  // the repeated name is the payload itself, unlabelled
  } else if (kind_ < Case::modelsEmpty) {
    text.text("requestName", requestName_);
  }
  return text.plain();
}

std::string Failure::qualifiedText() const {
  return foundation::qualifiedText("CorvaneModelInfoCatalogValidationFailure", plainText());
}

}  // namespace wayfern
