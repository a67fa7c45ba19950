#include "app/computer_use/request_model/computer_search_result.hpp"

#include <algorithm>

namespace wayfern {
namespace {

void aliasSearchElements(std::vector<ComputerSearchElement>& elements,
                         const std::map<std::string, std::string, std::less<>>& aliases) {
  for (auto& element : elements) {
    if (element.id) {
      const auto alias = aliases.find(*element.id);
      element.id = alias == aliases.end() ? std::nullopt : std::optional(alias->second);
    }
    aliasSearchElements(element.children, aliases);
  }
}

template <class Item>
foundation::Json renderedList(const std::vector<Item>& items) {
  foundation::JsonArray array;
  array.reserve(items.size());
  for (const auto& item : items) array.push_back(item.jsonValue());
  return foundation::Json(std::move(array));
}

}  // namespace

foundation::Json ComputerSearchElement::jsonValue() const {
  foundation::JsonObject object;
  object.emplace("description", description);
  if (id) object.emplace("id", *id);
  if (matchKind) object.emplace("match", foundation::caseName(*matchKind));
  if (visibility) object.emplace("visibility", foundation::caseName(*visibility));
  if (detailsTruncated) object.emplace("detailsTruncated", true);
  if (textSelection) textSelection->appendJSONFields(object);
  if (bounds) object.insert_or_assign("bounds", boundsJSONValue(*bounds));
  if (!children.empty()) object.insert_or_assign("children", renderedList(children));
  return foundation::Json(std::move(object));
}

foundation::Json ComputerSearchQueryResult::jsonValue() const {
  foundation::JsonObject object;
  object.emplace("query", queryText);
  object.emplace("matches", renderedList(elements));
  if (truncated) object.emplace("truncated", true);
  return foundation::Json(std::move(object));
}

foundation::Json ComputerSearchScrollRegion::jsonValue() const {
  foundation::JsonObject object;
  object.emplace("id", id);
  object.emplace("description", description);
  if (!axes.empty()) {
    foundation::JsonArray names;
    for (const auto axis : axes) names.emplace_back(foundation::caseName(axis));
    object.emplace("axes", foundation::Json(std::move(names)));
  }
  if (detailsTruncated) object.emplace("detailsTruncated", true);
  if (bounds) object.emplace("bounds", boundsJSONValue(*bounds));
  return foundation::Json(std::move(object));
}

foundation::Json ComputerSearchScrollProgress::jsonValue() const {
  foundation::JsonObject object;
  object.emplace("rootElementId", scopeElementID);
  object.emplace("direction", foundation::caseName(initialDirection));
  object.emplace("scrollsPerformed", scrollsPerformed);
  if (reversed) {
    object.emplace("reversed", true);
    object.emplace("finalDirection", foundation::caseName(finalDirection));
  }
  return foundation::Json(std::move(object));
}

ComputerSearchResult ComputerSearchResult::applyingAliases(const std::map<std::string, std::string, std::less<>>& aliases) const {
  ComputerSearchResult copy = *this;
  for (auto& query : copy.queries) aliasSearchElements(query.elements, aliases);
  for (auto& region : copy.scrollRegions) {
    if (const auto alias = aliases.find(region.id); alias != aliases.end()) region.id = alias->second;
  }
  ComputerInspectResult inspected;
  inspected.elements = std::move(copy.elements);
  copy.elements = inspected.applyingAliases(aliases).elements;
  return copy;
}

foundation::Json ComputerSearchResult::jsonValue() const {
  foundation::JsonObject object;
  object.emplace("windowId", windowID);
  using Decision = ComputerSearchDecision;
  std::string_view statusText = foundation::caseName(status);
  if (status == ComputerSearchStatus::decisionRequired) {
    if (decision == Decision::scrollScopeRequired) {
      statusText = "scopeRequired";
    } else {
      statusText = "outcomeUnknown";
      object.emplace("reason", !decision                                   ? "unspecified"
                               : *decision == Decision::scrollOutcomeUnknown ? "movementNotObserved"
                                                                            : "coverageIncomplete");
    }
  }
  object.emplace("status", statusText);
  if (!relatedWindowIDs.empty()) {
    foundation::JsonArray related;
    for (const auto id : relatedWindowIDs) related.push_back(ComputerInspectResult::relatedWindowJSONValue(id));
    object.emplace("relatedWindows", foundation::Json(std::move(related)));
  }
  if (!queries.empty()) object.emplace("queries", renderedList(queries));
  if (!scrollRegions.empty()) object.emplace("scrollRegions", renderedList(scrollRegions));
  if (scroll) object.emplace("scroll", scroll->jsonValue());
  if (!elements.empty()) object.emplace("elements", renderedList(elements));
  const bool anyBounds =
      std::any_of(queries.begin(), queries.end(), [](const auto& query) { return anyElementHasBounds(query.elements); }) ||
      std::any_of(scrollRegions.begin(), scrollRegions.end(), [](const auto& region) { return region.bounds.has_value(); }) ||
      anyElementHasBounds(elements);
  if (anyBounds) object.emplace("coordinateSpace", "windowLocal");
  if (truncated) object.emplace("truncated", true);
  if (coverageStopReason) object.emplace("limit", foundation::caseName(*coverageStopReason));
  return foundation::Json(std::move(object));
}

}  // namespace wayfern
