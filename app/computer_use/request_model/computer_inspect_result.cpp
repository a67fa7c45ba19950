#include "app/computer_use/request_model/computer_inspect_result.hpp"

#include <algorithm>

namespace wayfern {
namespace {

void collectInspectIDs(const std::vector<ComputerInspectElement>& elements, std::vector<std::string>& ids) {
  for (const auto& element : elements) {
    if (element.id) ids.push_back(*element.id);
    collectInspectIDs(element.children, ids);
  }
}

void aliasInspectElements(std::vector<ComputerInspectElement>& elements,
                          const std::map<std::string, std::string, std::less<>>& aliases) {
  for (auto& element : elements) {
    if (element.id) {
      if (const auto alias = aliases.find(*element.id); alias != aliases.end()) element.id = alias->second;
    }
    aliasInspectElements(element.children, aliases);
  }
}

foundation::Json renderedInspectElements(const std::vector<ComputerInspectElement>& elements) {
  foundation::JsonArray array;
  array.reserve(elements.size());
  for (const auto& element : elements) array.push_back(element.jsonValue());
  return foundation::Json(std::move(array));
}

}  // namespace

foundation::Json ComputerInspectElement::jsonValue() const {
  foundation::JsonObject object;
  object.emplace("description", description);
  if (nativeValueEvidence) object.emplace("nativeValueEvidence", *nativeValueEvidence);
  if (url) object.emplace("url", *url);
  if (id) object.emplace("id", *id);
  if (detailsTruncated) object.emplace("detailsTruncated", true);
  if (textSelection) textSelection->appendJSONFields(object);
  if (bounds) object.insert_or_assign("bounds", boundsJSONValue(*bounds));
  if (offscreen) object.insert_or_assign("visibility", "offscreen");
  if (childrenTruncated) object.insert_or_assign("childrenTruncated", true);
  if (!children.empty()) object.insert_or_assign("children", renderedInspectElements(children));
  return foundation::Json(std::move(object));
}

std::vector<std::string> ComputerInspectResult::elementIDs() const {
  std::vector<std::string> ids;
  collectInspectIDs(elements, ids);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

ComputerInspectResult ComputerInspectResult::applyingAliases(
    const std::map<std::string, std::string, std::less<>>& aliases) const {
  ComputerInspectResult copy = *this;
  if (!aliases.empty()) aliasInspectElements(copy.elements, aliases);
  return copy;
}

foundation::Json ComputerInspectResult::relatedWindowJSONValue(std::uint32_t windowID) {
  return foundation::Json(foundation::JsonObject{
      {"windowId", windowID},
      {"status", "separateWindowNotRead"},
      {"nextStep", "await computer.getWindow(" + std::to_string(windowID) + ").getAXState()"}});
}

foundation::Json ComputerInspectResult::jsonValue() const {
  foundation::JsonObject object{{"windowId", windowID}};
  if (observationEvidence) object.emplace("observationEvidence", *observationEvidence);
  if (!relatedWindowIDs.empty()) {
    foundation::JsonArray related;
    for (const auto id : relatedWindowIDs) related.push_back(relatedWindowJSONValue(id));
    object.emplace("relatedWindows", foundation::Json(std::move(related)));
  }
  if (!elements.empty()) object.emplace("elements", renderedInspectElements(elements));
  if (anyElementHasBounds(elements)) object.emplace("coordinateSpace", "windowLocal");
  if (truncated) object.emplace("truncated", true);
  if (coverageStopReason) object.emplace("coverageStopReason", foundation::caseName(*coverageStopReason));
  return foundation::Json(std::move(object));
}

}  // namespace wayfern
