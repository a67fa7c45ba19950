#include "app/computer_use/request_model/computer_read_accessibility_result.hpp"

#include <algorithm>

namespace wayfern {
namespace {

constexpr std::string_view kFieldUnavailableGuidance =
    "Only this element's requested field is unavailable; this does not establish that its subtree or application data "
    "is empty. Reuse returned element details or existing AX evidence; if needed, choose a subtree read or another "
    "observed field. Do not repeat the same field read without new evidence.";

}  // namespace

foundation::Json ComputerAccessibilityReadElement::jsonValue() const {
  foundation::JsonObject object;
  object.emplace("description", description);
  if (nativeValueEvidence) object.emplace("nativeValueEvidence", *nativeValueEvidence);
  if (url) object.emplace("url", *url);
  if (id) object.emplace("id", *id);
  if (capabilities) capabilities->insertJSON(object);
  if (requestIndex) object.insert_or_assign("requestIndex", *requestIndex);
  if (detailsTruncated) object.insert_or_assign("detailsTruncated", true);
  if (textSelection) textSelection->appendJSONFields(object);
  if (focused) object.insert_or_assign("focused", *focused);
  if (selected) object.insert_or_assign("selected", *selected);
  if (bounds) object.insert_or_assign("bounds", boundsJSONValue(*bounds));
  if (!children.empty()) {
    foundation::JsonArray rendered;
    for (const auto& child : children) rendered.push_back(child.jsonValue());
    object.insert_or_assign("children", foundation::Json(std::move(rendered)));
  }
  return foundation::Json(std::move(object));
}

foundation::Json ComputerAccessibilityFieldReadResult::jsonValue() const {
  foundation::JsonObject object;
  object.emplace("elementId", id);
  object.emplace("field", foundation::caseName(field));
  if (failure) {
    object.emplace("error", foundation::caseName(*failure));
    if (*failure == ComputerAccessibilityReadItemFailure::attributeUnavailable) {
      object.emplace("unavailableScope", "requestedElementField");
      object.emplace("guidance", kFieldUnavailableGuidance);
    }
  } else {
    object.emplace("offset", offset);
    object.emplace("content", content);
    if (nextOffset) object.emplace("nextOffset", *nextOffset);
    if (truncated) object.emplace("truncated", true);
  }
  if (totalCharacters) object.emplace("totalCharacters", *totalCharacters);
  if (contentRevision) object.emplace("contentRevision", contentRevision->rawValue());
  return foundation::Json(std::move(object));
}

foundation::Json ComputerReadAccessibilityResult::jsonValue() const {
  foundation::JsonObject object;
  object.emplace("windowId", windowID);
  if (!elements.empty()) {
    foundation::JsonArray rendered;
    for (const auto& element : elements) rendered.push_back(element.jsonValue());
    object.emplace("elements", foundation::Json(std::move(rendered)));
  }
  if (!unresolved.empty()) {
    foundation::JsonArray rendered;
    for (const auto& entry : unresolved) {
      rendered.emplace_back(foundation::JsonObject{
          {"id", entry.id}, {"requestIndex", entry.requestIndex}, {"error", foundation::caseName(entry.failure)}});
    }
    object.emplace("unresolved", foundation::Json(std::move(rendered)));
  }
  if (!fields.empty()) {
    foundation::JsonArray rendered;
    for (const auto& field : fields) rendered.push_back(field.jsonValue());
    object.emplace("fields", foundation::Json(std::move(rendered)));
  }
  if (anyElementHasBounds(elements)) object.emplace("coordinateSpace", "windowLocal");
  const bool failedField = std::any_of(fields.begin(), fields.end(), [](const auto& field) { return field.failure.has_value(); });
  if (!unresolved.empty() || failedField) object.emplace("partial", true);
  if (treeTruncated) object.emplace("truncated", true);
  return foundation::Json(std::move(object));
}

}  // namespace wayfern
