#pragma once
// Why the model catalog service could not load its catalog: the bundled catalog did not load, or its
// projection for this account did not validate.
#include <string>
#include <variant>

#include "app/account/model_catalog/corvane_model_catalog_validation_failure.hpp"
#include "app/agent_runtime/process/model_catalog/macos_corvane_bundled_model_catalog_loader.hpp"

namespace wayfern {

struct CorvaneModelCatalogServiceFailure {
  std::variant<MacOSCorvaneBundledModelCatalogLoadFailure, CorvaneModelCatalogValidationFailure> value;

  // "bundledCatalog(...)" or "projection(...)".
  std::string plainText() const {
    if (const auto* loadFailure = std::get_if<MacOSCorvaneBundledModelCatalogLoadFailure>(&value)) {
      return "bundledCatalog(" + loadFailure->plainText() + ")";
    }
    return "projection(" + std::get<CorvaneModelCatalogValidationFailure>(value).plainText() + ")";
  }
  friend bool operator==(const CorvaneModelCatalogServiceFailure&, const CorvaneModelCatalogServiceFailure&) = default;
};

}  // namespace wayfern
