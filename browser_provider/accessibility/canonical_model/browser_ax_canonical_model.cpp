#include "browser_provider/accessibility/canonical_model/browser_ax_canonical_model.hpp"

#include <algorithm>
#include <array>

namespace browser_provider {

namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

// Integers are written as the page's own encoder writes whole numbers, without a fraction ("-1", not
// "-1.0"), so capture texts and the keys made from them match what a program sees and sends back.
Json numberOf(std::int64_t value) { return Json(value); }

template <class T>
Json orNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

Json attributeOrNull(const BrowserAXCanonicalDOMMetadata& metadata, std::string_view name) {
  const auto found = metadata.attributes.find(name);
  return found != metadata.attributes.end() ? Json(found->second) : Json(nullptr);
}

constexpr std::array<std::string_view, 3> kFormControlTags{"input", "select", "textarea"};

}  // namespace

BrowserProgramJSONValue BrowserAXCanonicalRelatedNode::jsonValue() const {
  return Json(JsonObject{{"targetIndex", numberOf(targetIndex)}, {"text", orNull(text)}, {"idref", orNull(idref)}});
}

BrowserProgramJSONValue BrowserAXCanonicalProperty::jsonValue() const {
  JsonArray related;
  related.reserve(relatedNodes.size());
  for (const auto& node : relatedNodes) related.push_back(node.jsonValue());
  return Json(JsonObject{{"value", value}, {"relatedNodes", Json(std::move(related))}});
}

BrowserProgramJSONValue BrowserAXCanonicalNode::propertiesJSON() const {
  JsonObject object;
  for (const auto& [propertyName, property] : properties) object.emplace(propertyName, property.jsonValue());
  return Json(std::move(object));
}

BrowserProgramJSONValue BrowserAXCanonicalNode::jsonValue() const {
  const Json source = nameSource ? Json(foundation::caseName(*nameSource)) : Json(nullptr);
  const Json backend = backendDOMNodeID ? numberOf(*backendDOMNodeID) : Json(nullptr);
  return Json(JsonObject{{"parentIndex", numberOf(parentIndex)},
                         {"nodeID", Json(nodeID)},
                         {"role", role},
                         {"chromeRole", chromeRole},
                         {"name", name},
                         {"nameSource", source},
                         {"description", description},
                         {"value", value},
                         {"properties", propertiesJSON()},
                         {"dom", dom},
                         {"backendDOMNodeID", backend},
                         {"targetID", orNull(targetID)}});
}

BrowserProgramJSONValue BrowserAXCanonicalCapture::jsonValue() const {
  JsonArray renderedNodes;
  renderedNodes.reserve(nodes.size());
  for (const auto& node : nodes) renderedNodes.push_back(node.jsonValue());
  JsonArray renderedWarnings(warnings.begin(), warnings.end());
  JsonObject tab{{"id", numberOf(tabID)}, {"title", orNull(title)}, {"url", orNull(url)}, {"active", Json(active)}};
  return Json(JsonObject{{"capturedAt", Json(capturedAt)},
                         {"tab", Json(std::move(tab))},
                         {"nodes", Json(std::move(renderedNodes))},
                         {"warnings", Json(std::move(renderedWarnings))}});
}

std::string browserAXCanonicalTabSourceKey(std::int64_t tabID) { return "tab:" + std::to_string(tabID); }

BrowserProgramJSONValue devToolsPropertyList(const BrowserAXCanonicalProperties& properties) {
  JsonArray list;
  list.reserve(properties.size());
  for (const auto& [propertyName, property] : properties) {
    list.push_back(
        Json(JsonObject{{"name", Json(propertyName)}, {"value", Json(JsonObject{{"value", property.value}})}}));
  }
  return Json(std::move(list));
}

BrowserProgramJSONValue browserAXCanonicalDOMFacts(const BrowserAXCanonicalDOMMetadata& metadata, bool withheld) {
  JsonObject facts{{"bounds", metadata.bounds ? Json(*metadata.bounds) : Json(nullptr)},
                   {"identifier", Json(nullptr)},
                   {"className", Json(nullptr)},
                   {"declaredRole", Json(nullptr)},
                   {"hasAriaDescription", Json(nullptr)},
                   {"tagName", Json(nullptr)}};
  if (withheld) return Json(std::move(facts));
  facts["identifier"] = attributeOrNull(metadata, "id");
  facts["className"] = attributeOrNull(metadata, "class");
  facts["declaredRole"] = attributeOrNull(metadata, "role");
  if (metadata.attributes.contains("aria-description")) facts["hasAriaDescription"] = Json(true);
  if (metadata.tagName && std::ranges::find(kFormControlTags, *metadata.tagName) != kFormControlTags.end()) {
    facts["tagName"] = Json(*metadata.tagName);
  }
  return Json(std::move(facts));
}

}  // namespace browser_provider
