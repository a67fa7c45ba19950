#include "app/computer_use/native_service/computer_element_id_alias_failure.hpp"

namespace wayfern {

using AliasFailure = ComputerElementIDAliasFailure;

AliasFailure AliasFailure::of(Case kind, std::string id) {
  AliasFailure failure;
  failure.kind = kind;
  failure.elementID = std::move(id);
  return failure;
}

AliasFailure AliasFailure::unavailable(std::string alias, std::uint32_t window) {
  auto failure = of(Case::unavailable, std::move(alias));
  failure.windowID = window;
  return failure;
}

AliasFailure AliasFailure::windowMismatch(std::string alias, std::uint32_t expected, std::uint32_t actual) {
  auto failure = of(Case::windowMismatch, std::move(alias));
  failure.expectedWindowID = expected;
  failure.actualWindowID = actual;
  return failure;
}

AliasFailure AliasFailure::resolutionFailed(std::string alias, ComputerElementReferenceResolutionFailure cause) {
  auto failure = of(Case::resolution, std::move(alias));
  failure.resolution = std::move(cause);
  return failure;
}

foundation::Json AliasFailure::jsonValue() const {
  const auto withCode = [&](std::string_view code) {
    return foundation::JsonObject{{"error", code}, {"elementId", elementID}};
  };
  switch (kind) {
    case Case::invalidSourceElementID: return foundation::Json(withCode("elementIdAliasSourceInvalid"));
    case Case::unavailable: {
      auto object = withCode("elementIdAliasUnavailable");
      object.emplace("windowId", windowID);
      return foundation::Json(std::move(object));
    }
    case Case::scopeMismatch: return foundation::Json(withCode("elementIdAliasScopeMismatch"));
    case Case::windowMismatch: {
      auto object = withCode("elementIdAliasWindowMismatch");
      object.emplace("expectedWindowId", expectedWindowID);
      object.emplace("actualWindowId", actualWindowID);
      return foundation::Json(std::move(object));
    }
    case Case::refreshRejected: return foundation::Json(withCode("elementIdAliasRefreshRejected"));
    case Case::resolution: {
      auto rendered = resolution ? resolution->jsonValue() : foundation::Json();
      auto* object = rendered.ifObject();
      if (object == nullptr) return foundation::Json(withCode("elementIdAliasResolutionFailed"));
      object->try_emplace("elementId", elementID);  // the rendering's own "elementId" stays
      return rendered;
    }
    case Case::capacityExceeded: break;
  }
  return foundation::Json(foundation::JsonObject{{"error", "elementIdAliasCapacityExceeded"}});
}

}  // namespace wayfern
