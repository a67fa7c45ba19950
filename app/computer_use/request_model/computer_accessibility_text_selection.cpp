#include "app/computer_use/request_model/computer_accessibility_text_selection.hpp"

namespace wayfern {
namespace {

foundation::Json textRangeJSON(const ComputerAccessibilityTextRange& range) {
  return foundation::Json(foundation::JsonObject{{"location", range.location}, {"length", range.length}});
}

}  // namespace

void ComputerAccessibilityTextSelection::appendJSONFields(foundation::JsonObject& object) const {
  if (text) object.insert_or_assign("selectedText", *text);
  if (textTruncated) object.insert_or_assign("selectedTextTruncated", true);
  if (ranges) {
    foundation::JsonArray array;
    array.reserve(ranges->size());
    for (const auto& each : *ranges) array.push_back(textRangeJSON(each));
    object.insert_or_assign("selectedTextRanges", foundation::Json(std::move(array)));
  }
  if (range) object.insert_or_assign("selectedTextRange", textRangeJSON(*range));
}

foundation::Json ComputerAccessibilityScrollRegionEvidence::jsonValue() const {
  return foundation::Json(
      foundation::JsonObject{{"elementId", elementID}, {"role", role}, {"bounds", boundsJSONValue(bounds)}});
}

}  // namespace wayfern
