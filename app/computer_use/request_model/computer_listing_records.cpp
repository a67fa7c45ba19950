#include "app/computer_use/request_model/computer_listing_records.hpp"

namespace wayfern {

foundation::Json ComputerRelatedWindow::jsonValue(ComputerWindowRelationship relationship) const {
  foundation::JsonObject object;
  object.emplace("windowId", windowID);
  object.emplace("bounds", boundsJSONValue(bounds));
  object.emplace("kind", foundation::caseName(kind));
  object.emplace("relationship", foundation::caseName(relationship));
  if (label) object.emplace("label", *label);
  return foundation::Json(std::move(object));
}

foundation::Json relatedWindowsJSONValue(const std::vector<ComputerRelatedWindow>& related,
                                         const std::vector<ComputerRelatedWindow>& candidates) {
  foundation::JsonArray windows;
  windows.reserve(related.size() + candidates.size());
  for (const auto& window : related) windows.push_back(window.jsonValue(ComputerWindowRelationship::related));
  for (const auto& window : candidates) windows.push_back(window.jsonValue(ComputerWindowRelationship::candidate));
  return foundation::Json(foundation::JsonObject{{"windows", foundation::Json(std::move(windows))}});
}

foundation::Json ComputerListApplicationsFailure::jsonValue() const {
  foundation::JsonObject object{{"error", foundation::caseName(kind)}};
  if (kind == Case::windowRecordInvalid) object.emplace("recordIndex", index);
  if (kind == Case::applicationMetadataUnavailable) object.emplace("pid", processID);
  return foundation::Json(std::move(object));
}

foundation::Json ComputerListWindowsFailure::jsonValue() const {
  const std::string_view code = kind == Case::duplicateWindowID ? "duplicateWindowId" : foundation::caseName(kind);
  foundation::JsonObject object{{"error", code}};
  switch (kind) {
    case Case::windowRecordInvalid: object.emplace("recordIndex", index); break;
    case Case::duplicateWindowID:
      object.emplace("windowId", windowID);
      object.emplace("firstRecordIndex", index);
      object.emplace("duplicateRecordIndex", duplicateIndex);
      break;
    case Case::applicationUnavailable:
    case Case::applicationMetadataUnavailable:
    case Case::applicationIdentityMismatch: object.emplace("pid", processID); break;
    default: break;
  }
  return foundation::Json(std::move(object));
}

foundation::Json ComputerListRelatedWindowsFailure::jsonValue() const {
  foundation::JsonObject object{{"error", foundation::caseName(kind)}};
  switch (kind) {
    case Case::windowUnavailable:
    case Case::windowOwnerInvalid:
    case Case::surfaceChanged:
    case Case::cancelled: object.emplace("windowId", windowID); break;
    case Case::windowRecordInvalid: object.emplace("recordIndex", index); break;
    case Case::relatedWindowLimitExceeded: object.emplace("count", count); break;
    default: break;
  }
  return foundation::Json(std::move(object));
}

}  // namespace wayfern
