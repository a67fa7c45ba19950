#include "app/model_catalog/corvane_model_catalog_validation_failure.hpp"

#include "foundation/contract/contract_violation.hpp"
#include "foundation/text/failure_text.hpp"

namespace wayfern {

using RouteCatalogValidationFailure = CorvaneModelCatalogValidationFailure;

RouteCatalogValidationFailure RouteCatalogValidationFailure::text(Case kind, CorvaneModelCatalogStringField field) {
  if (kind > Case::stringContainsControlCharacter) foundation::contractViolation("not a text failure case");
  return {kind, field, {}};
}

RouteCatalogValidationFailure RouteCatalogValidationFailure::identifier(Case kind, std::string identifier) {
  if (kind <= Case::stringContainsControlCharacter || kind >= Case::providersEmpty) {
    foundation::contractViolation("not an identifier failure case");
  }
  return {kind, std::nullopt, std::move(identifier)};
}

std::string RouteCatalogValidationFailure::plainText() const {
  foundation::FailureText text(kind_);
  if (field_) {
    text.raw("", foundation::caseName(*field_));
  } else if (kind_ < Case::providersEmpty) {
    text.text("", identifier_);
  }
  return text.plain();
}

}  // namespace wayfern
