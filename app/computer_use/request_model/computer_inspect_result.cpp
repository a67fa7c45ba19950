#include "app/computer_use/request_model/computer_inspect_result.hpp"

#include <algorithm>
#include <string_view>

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

constexpr std::string_view kInspectChildrenName = "children";
constexpr std::string_view kInspectElementsName = "elements";

// An element's members but its children: the one rendering of its fields, for the tree and the text.
// Members go in in name order, each after the last, so no insertion searches the map.
foundation::JsonObject inspectElementMembers(const ComputerInspectElement& element) {
  foundation::JsonObject object;
  const auto append = [&object](std::string_view name, foundation::Json value) {
    object.emplace_hint(object.end(), name, std::move(value));
  };
  if (element.bounds) append("bounds", boundsJSONValue(*element.bounds));
  if (element.childrenTruncated) append("childrenTruncated", true);
  append("description", element.description);
  if (element.detailsTruncated) append("detailsTruncated", true);
  if (element.id) append("id", *element.id);
  if (element.nativeValueEvidence) append("nativeValueEvidence", *element.nativeValueEvidence);
  if (element.textSelection) element.textSelection->appendJSONFields(object);  // "selectedText..."
  if (element.url) append("url", *element.url);
  if (element.offscreen) append("visibility", "offscreen");
  return object;
}

// A result's members but its elements.
foundation::JsonObject inspectResultMembers(const ComputerInspectResult& result) {
  foundation::JsonObject object{{"windowId", result.windowID}};
  if (result.observationEvidence) object.emplace("observationEvidence", *result.observationEvidence);
  if (!result.relatedWindowIDs.empty()) {
    foundation::JsonArray related;
    for (const auto id : result.relatedWindowIDs) related.push_back(ComputerInspectResult::relatedWindowJSONValue(id));
    object.emplace("relatedWindows", foundation::Json(std::move(related)));
  }
  if (anyElementHasBounds(result.elements)) object.emplace("coordinateSpace", "windowLocal");
  if (result.truncated) object.emplace("truncated", true);
  if (result.coverageStopReason) object.emplace("coverageStopReason", foundation::caseName(*result.coverageStopReason));
  return object;
}

// Writes `members` as one object, with the member `name` (when `hasMember`) written by `writeMember` at
// its place in name order.
template <typename WriteMember>
void writeInspectObject(foundation::JsonTextWriter& out, const foundation::JsonObject& members, std::string_view name,
                        bool hasMember, WriteMember writeMember) {
  out.beginObject();
  for (const auto& [memberName, value] : members) {
    if (hasMember && std::string_view(memberName) > name) {
      out.name(name);
      writeMember();
      hasMember = false;
    }
    out.name(memberName);
    out.value(value);
  }
  if (hasMember) {
    out.name(name);
    writeMember();
  }
  out.endObject();
}

// Element by element: each one's members are made, written and freed before the next, so a large tree
// never exists as one large `Json` (making and freeing that was most of the time, and grew faster than
// the tree: the allocator handed its pages back after every render).
void writeInspectElements(foundation::JsonTextWriter& out, const std::vector<ComputerInspectElement>& elements) {
  out.beginArray();
  for (const auto& element : elements) {
    writeInspectObject(out, inspectElementMembers(element), kInspectChildrenName, !element.children.empty(),
                       [&] { writeInspectElements(out, element.children); });
  }
  out.endArray();
}

// About what the elements' text takes (a little more for a typical element), reserved up front so a
// large text is not grown and copied step by step.
std::size_t expectedInspectTextBytes(const std::vector<ComputerInspectElement>& elements) {
  constexpr std::size_t kElementBytes = 96;
  constexpr std::size_t kBoundsBytes = 64;
  std::size_t bytes = 0;
  for (const auto& element : elements) {
    bytes += kElementBytes + element.description.size() + (element.id ? element.id->size() : 0) +
             (element.url ? element.url->size() : 0) + (element.bounds ? kBoundsBytes : 0) +
             expectedInspectTextBytes(element.children);
  }
  return bytes;
}

}  // namespace

foundation::Json ComputerInspectElement::jsonValue() const {
  foundation::JsonObject object = inspectElementMembers(*this);
  if (!children.empty()) object.emplace(kInspectChildrenName, renderedInspectElements(children));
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
  foundation::JsonObject object = inspectResultMembers(*this);
  if (!elements.empty()) object.emplace(kInspectElementsName, renderedInspectElements(elements));
  return foundation::Json(std::move(object));
}

std::expected<std::string, foundation::JsonWriteError> ComputerInspectResult::jsonText() const {
  foundation::JsonTextWriter out({.expectedBytes = expectedInspectTextBytes(elements)});
  writeInspectObject(out, inspectResultMembers(*this), kInspectElementsName, !elements.empty(),
                     [&] { writeInspectElements(out, elements); });
  return std::move(out).take();
}

}  // namespace wayfern
