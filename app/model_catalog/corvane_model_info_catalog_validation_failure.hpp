#pragma once
// The first problem found in a model information catalog. The case name is the stable failure code;
// the text forms only feed diagnostics. Cases that concern one model or one catalog-wide request name
// carry that request name.
#include <string>
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace wayfern {

class CorvaneModelInfoCatalogValidationFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    // With a request name.
    autoReviewModelNotFound,
    memoryExtractionModelNotFound,
    memoryConsolidationModelNotFound,
    displayNameInvalid,
    descriptionInvalid,
    duplicateRequestName,
    contextWindowInvalid,
    maxOutputInvalid,
    inputModalitiesInvalid,
    inputModalityUnsupported,
    // Without payload.
    modelsEmpty,
    autoReviewModelRequestNameInvalid,
    memoryExtractionModelRequestNameInvalid,
    memoryConsolidationModelRequestNameInvalid,
    nameInvalid,
    requestNameInvalid
  );

  static CorvaneModelInfoCatalogValidationFailure autoReviewModelNotFound(std::string requestName);
  static CorvaneModelInfoCatalogValidationFailure memoryExtractionModelNotFound(std::string requestName);
  static CorvaneModelInfoCatalogValidationFailure memoryConsolidationModelNotFound(std::string requestName);
  static CorvaneModelInfoCatalogValidationFailure displayNameInvalid(std::string requestName);
  static CorvaneModelInfoCatalogValidationFailure descriptionInvalid(std::string requestName);
  static CorvaneModelInfoCatalogValidationFailure duplicateRequestName(std::string requestName);
  static CorvaneModelInfoCatalogValidationFailure contextWindowInvalid(std::string requestName);
  static CorvaneModelInfoCatalogValidationFailure maxOutputInvalid(std::string requestName);
  static CorvaneModelInfoCatalogValidationFailure inputModalitiesInvalid(std::string requestName);
  static CorvaneModelInfoCatalogValidationFailure inputModalityUnsupported(std::string requestName);
  static CorvaneModelInfoCatalogValidationFailure modelsEmpty();
  static CorvaneModelInfoCatalogValidationFailure autoReviewModelRequestNameInvalid();
  static CorvaneModelInfoCatalogValidationFailure memoryExtractionModelRequestNameInvalid();
  static CorvaneModelInfoCatalogValidationFailure memoryConsolidationModelRequestNameInvalid();
  static CorvaneModelInfoCatalogValidationFailure nameInvalid();
  static CorvaneModelInfoCatalogValidationFailure requestNameInvalid();

  Case kind() const { return kind_; }
  // The carried request name; empty for the cases without payload.
  const std::string& requestName() const { return requestName_; }

  std::string_view code() const;
  // maxOutputInvalid(requestName: "nlm-6-sol"), duplicateRequestName("nlm-6-sol"), modelsEmpty.
  std::string plainText() const;
  // "Wayfern.CorvaneModelInfoCatalogValidationFailure." followed by the plain form.
  std::string qualifiedText() const;

  friend bool operator==(const CorvaneModelInfoCatalogValidationFailure&,
                         const CorvaneModelInfoCatalogValidationFailure&) = default;

 private:
  CorvaneModelInfoCatalogValidationFailure(Case kind, std::string requestName)
      : kind_(kind), requestName_(std::move(requestName)) {}
  Case kind_;
  std::string requestName_;
};

}  // namespace wayfern
