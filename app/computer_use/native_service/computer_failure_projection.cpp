#include "app/computer_use/native_service/computer_failure_projection.hpp"

#include "app/computer_use/native_service/computer_public_element_ids.hpp"

namespace wayfern {

foundation::Json projectFailure(const foundation::Json& value, const std::vector<std::string_view>& allowedKeys,
                                std::string_view defaultCode) {
  const auto* object = value.ifObject();
  if (object == nullptr) return foundation::Json(foundation::JsonObject{{"error", defaultCode}});
  foundation::JsonObject projected;
  for (const auto key : allowedKeys) {
    if (const auto* member = foundation::findMember(*object, key)) projected.emplace(std::string(key), *member);
  }
  projected.try_emplace("error", defaultCode);
  return foundation::Json(std::move(projected));
}

foundation::Json projectInformationUnavailableFailure(const foundation::Json& value) {
  return projectFailure(value,
                        {"error", "status", "windowId", "elementId", "fields", "reason", "kind", "count", "sourceIndex",
                         "attribute", "code", "rawCode"},
                        "informationUnavailable");
}

foundation::Json projectViewImageFailure(const foundation::Json& value, const std::vector<std::string>& imagePaths) {
  auto projected = projectFailure(value,
                                  {"error", "status", "windowId", "field", "resultIndex", "callId", "statusCode",
                                   "providerCode", "corvaneMeaning", "transportCode", "limit", "actual"},
                                  "viewImageFailed");
  if (value.ifObject() != nullptr && !imagePaths.empty()) {
    foundation::JsonArray paths(imagePaths.begin(), imagePaths.end());
    projected.ifObject()->emplace("imagePaths", foundation::Json(std::move(paths)));
  }
  return projected;
}

foundation::Json projectWindowDiscoveryFailure(const foundation::Json& value) {
  return projectFailure(value, {"error", "fields", "windowId"}, "windowDiscoveryFailed");
}

foundation::Json projectScanScrollFailure(const foundation::Json& value, const std::optional<std::string>& regionPublicElementID) {
  auto projected = projectFailure(
      value,
      {"error", "status", "windowId", "reason", "elementId", "axis", "selectedRegion", "coordinateSpace", "bounds", "cause",
       "code", "scrollsPerformed", "scrollAttempts", "pagesObserved", "text", "textIncomplete", "scrollReference",
       "screenshotDirectory", "savedPages", "decisionRequired", "actionReplayAuthorized", "anchorVerification",
       "diagnosticPath", "currentScreenshotPath", "phase", "positioningAttempts", "positioningScrolls", "collectionScrolls",
       "existingObservationsInvalidated", "availableNextSteps"},
      "scanScrollFailed");
  const auto* input = value.ifObject();
  if (input == nullptr) return projected;
  auto& object = *projected.ifObject();
  if (regionPublicElementID && object.contains("elementId")) object.insert_or_assign("elementId", *regionPublicElementID);
  if (regionPublicElementID) {
    if (const auto region = object.find("selectedRegion"); region != object.end()) {
      region->second = rewritePublicElementIDs(region->second, {}, regionPublicElementID, false);
    }
  }
  if (const auto cause = object.find("cause"); cause != object.end()) {
    cause->second = rewritePublicElementIDs(cause->second, {}, regionPublicElementID, true);
  }
  const auto* movement = foundation::findMember(*input, "movementAttempted");
  if (movement != nullptr && movement->ifBool() != nullptr && !*movement->ifBool()) object.try_emplace("status", "notAttempted");
  return projected;
}

}  // namespace wayfern
