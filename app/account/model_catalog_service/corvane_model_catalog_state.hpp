#pragma once
// The model catalog service's load state, why a load failed, and why there is no service at all.
#include <string>
#include <string_view>
#include <variant>

#include "app/model_catalog/corvane_model_catalog.hpp"
#include "app/agent_runtime/process/model_catalog/macos_corvane_bundled_model_catalog_loader.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

// The case name is the stable code.
FOUNDATION_NAMED_ENUM(CorvaneModelCatalogCompositionFailure,
  resourceRootUnavailable,  // the application package has no resource directory
  environmentUnavailable    // the account composition accepted no service environment
);

class CorvaneModelCatalogServiceFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case, bundledCatalog, projection);

  static CorvaneModelCatalogServiceFailure bundledCatalog(MacOSCorvaneBundledModelCatalogLoadFailure failure) {
    return CorvaneModelCatalogServiceFailure(std::move(failure));
  }
  static CorvaneModelCatalogServiceFailure projection(CorvaneModelCatalogValidationFailure failure) {
    return CorvaneModelCatalogServiceFailure(std::move(failure));
  }

  Case kind() const { return static_cast<Case>(payload_.index()); }
  const std::variant<MacOSCorvaneBundledModelCatalogLoadFailure, CorvaneModelCatalogValidationFailure>& payload() const {
    return payload_;
  }

  // bundledCatalog(failure: catalogMissing(path: "/r/CorvaneModelCatalog.json")).
  std::string plainText() const;
  // "Wayfern.CorvaneModelCatalogServiceFailure." followed by the plain form.
  std::string qualifiedText() const;

  friend bool operator==(const CorvaneModelCatalogServiceFailure&, const CorvaneModelCatalogServiceFailure&) = default;

 private:
  template <typename Failure>
  explicit CorvaneModelCatalogServiceFailure(Failure failure) : payload_(std::move(failure)) {}
  std::variant<MacOSCorvaneBundledModelCatalogLoadFailure, CorvaneModelCatalogValidationFailure> payload_;
};

struct CorvaneModelCatalogState {
  struct Idle {
    friend bool operator==(const Idle&, const Idle&) = default;
  };
  struct Ready {
    CorvaneModelCatalog catalog;
    friend bool operator==(const Ready&, const Ready&) = default;
  };
  struct LoadFailed {
    CorvaneModelCatalogServiceFailure failure;
    friend bool operator==(const LoadFailed&, const LoadFailed&) = default;
  };

  std::variant<Idle, Ready, LoadFailed> value;

  friend bool operator==(const CorvaneModelCatalogState&, const CorvaneModelCatalogState&) = default;
};

}  // namespace wayfern
