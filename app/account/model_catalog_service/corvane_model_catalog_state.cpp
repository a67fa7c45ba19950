#include "app/account/model_catalog_service/corvane_model_catalog_state.hpp"

#include "foundation/text/failure_text.hpp"

namespace wayfern {

std::string CorvaneModelCatalogServiceFailure::plainText() const {
  const std::string inner = std::visit([](const auto& failure) { return failure.plainText(); }, payload_);
  return std::string(foundation::caseName(kind())) + "(failure: " + inner + ")";
}

std::string CorvaneModelCatalogServiceFailure::qualifiedText() const {
  return foundation::qualifiedText("CorvaneModelCatalogServiceFailure", plainText());
}

}  // namespace wayfern
