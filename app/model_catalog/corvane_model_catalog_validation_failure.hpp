#pragma once
// The first problem found in a model catalog. Text cases name the field; the identifier cases carry
// the offending provider id, route id, wire model id or allowed route id. Case names are the codes.
#include <optional>
#include <string>
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(CorvaneModelCatalogStringField, revision, providerID, providerDisplayName, routeID,
                      allowedRouteID, wireModelID, routeDisplayName, reasoningEffort);

class CorvaneModelCatalogValidationFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    // With a string field.
    stringEmpty,
    stringTooLong,
    stringContainsControlCharacter,
    // With an identifier.
    duplicateProviderID,
    providerRoutesEmpty,
    duplicateRouteID,
    duplicateWireModelID,
    displayOrderInvalid,
    allowedRouteMissing,
    contextWindowInvalid,
    effectiveContextWindowPercentInvalid,
    inputModalitiesInvalid,
    reasoningLevelsEmpty,
    duplicateReasoningLevel,
    defaultReasoningLevelMissing,
    agentCompatibilityInvalid,
    // Without payload.
    providersEmpty,
    duplicateAllowedRouteID,
    allowedRouteOrderMismatch
  );

  // The three text cases.
  static CorvaneModelCatalogValidationFailure text(Case kind, CorvaneModelCatalogStringField field);
  // A case that carries an identifier.
  static CorvaneModelCatalogValidationFailure identifier(Case kind, std::string identifier);
  static CorvaneModelCatalogValidationFailure providersEmpty() { return {Case::providersEmpty, {}, {}}; }
  static CorvaneModelCatalogValidationFailure duplicateAllowedRouteID() {
    return {Case::duplicateAllowedRouteID, {}, {}};
  }
  static CorvaneModelCatalogValidationFailure allowedRouteOrderMismatch() {
    return {Case::allowedRouteOrderMismatch, {}, {}};
  }

  Case kind() const { return kind_; }
  // The field of a text case.
  std::optional<CorvaneModelCatalogStringField> field() const { return field_; }
  // The identifier of an identifier case; empty otherwise.
  const std::string& identifier() const { return identifier_; }

  std::string_view code() const { return foundation::caseName(kind_); }
  // stringTooLong(routeDisplayName), duplicateRouteID("nlm-6-sol"), providersEmpty.
  std::string plainText() const;

  friend bool operator==(const CorvaneModelCatalogValidationFailure&,
                         const CorvaneModelCatalogValidationFailure&) = default;

 private:
  CorvaneModelCatalogValidationFailure(Case kind, std::optional<CorvaneModelCatalogStringField> field,
                                       std::string identifier)
      : kind_(kind), field_(field), identifier_(std::move(identifier)) {}
  Case kind_;
  std::optional<CorvaneModelCatalogStringField> field_;
  std::string identifier_;
};

}  // namespace wayfern
