// The accessibility tree's nodes checked for a consistent tree, repeated nodes dropped, and every node not
// ignored projected into an element, at most 500 under one parent.
#include <algorithm>
#include <charconv>
#include <string_view>
#include <unordered_set>

#include "browser_provider/accessibility/value_eligibility/ax_value_eligibility.hpp"
#include "browser_provider/page_inspect/projector/corvane_zurirevi_page_snapshot_projector.hpp"
#include "browser_provider/page_inspect/projector/credential_withholding.hpp"
#include "browser_provider/page_inspect/projector/projector_json_reads.hpp"

namespace browser_provider {

namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Projector = CorvaneZurireviPageSnapshotProjector;
using page_inspect::boundedIdentifier;
using page_inspect::integerMember;
using page_inspect::nonEmptyObject;

constexpr std::string_view kComponent = "Accessibility.getFullAXTree";
constexpr std::string_view kRootParentKey = "<root>";

std::unexpected<BrowserProgramFailure> invalid(std::string_view evidence) {
  return std::unexpected(BrowserProgramFailure::pageSnapshotInvalid(std::string(kComponent), std::string(evidence)));
}

const std::string* nodeIdentifier(const Json& node) {
  return boundedIdentifier(node.find("nodeId"), kPageInspectMaximumIdentifierBytes);
}

bool isStatePropertyName(std::string_view name) {
  static const std::unordered_set<std::string_view> kNames{
      "autocomplete", "busy",      "checked",   "disabled", "editable", "expanded",        "focusable",
      "focused",      "hasPopup",  "hidden",    "invalid",  "level",    "modal",           "multiline",
      "multiselectable", "orientation", "pressed", "readonly", "required", "selected"};
  return kNames.contains(name);
}

using ParentMap = std::unordered_map<std::string_view, std::string_view>;

// Child id to the node that lists it; the views point into the nodes.
Projector::Result<ParentMap> buildParentMap(const std::vector<Json>& nodes) {
  ParentMap parents;
  for (const auto& node : nodes) {
    const auto* id = node.findString("nodeId");
    if (id == nullptr) return invalid("node-id-invalid");
    const auto* childIDs = node.find("childIds");
    if (childIDs == nullptr) continue;
    const auto* children = childIDs->ifArray();
    if (children == nullptr || children->size() > kPageInspectMaximumChildIDs) {
      return invalid("child-ids-invalid-or-oversized");
    }
    for (const auto& child : *children) {
      const auto* childID = boundedIdentifier(&child, kPageInspectMaximumIdentifierBytes);
      if (childID == nullptr) return invalid("child-id-invalid");
      const auto [recorded, inserted] = parents.try_emplace(*childID, *id);
      if (!inserted && recorded->second != *id) return invalid("child-has-multiple-parents");
    }
  }
  return parents;
}

Projector::Result<std::string_view> parentKey(const Json& node, const ParentMap& parents) {
  const auto* id = node.findString("nodeId");
  if (id == nullptr) return invalid("node-id-invalid");
  const auto derived = parents.find(*id);
  const auto* parentID = node.find("parentId");
  if (parentID == nullptr) return derived == parents.end() ? kRootParentKey : derived->second;
  const auto* stated = boundedIdentifier(parentID, kPageInspectMaximumIdentifierBytes);
  if (stated == nullptr) return invalid("parent-id-invalid");
  if (derived != parents.end() && derived->second != *stated) return invalid("parent-relationship-mismatch");
  return std::string_view(*stated);
}

// The scalar text of an accessibility value member ("role", "name"): the member absent gives `absent`.
Projector::Result<std::string> requiredScalar(const Json& node, std::string_view member, std::string_view absent) {
  const auto* value = node.find(member);
  if (value == nullptr) return std::string(absent);
  const auto* object = nonEmptyObject(value);
  const auto* content = object != nullptr ? foundation::findMember(*object, "value") : nullptr;
  auto text = content != nullptr ? Projector::scalarText(*content) : std::nullopt;
  if (!text) return invalid("ax-value-invalid");
  return std::move(*text);
}

}  // namespace

Projector::Result<std::vector<Json>> Projector::readAXNodes(Json accessibilityTree) {
  auto* tree = accessibilityTree.ifObject();
  const auto found = tree != nullptr ? tree->find("nodes") : JsonObject::iterator();
  auto* entries = tree != nullptr && found != tree->end() ? found->second.ifArray() : nullptr;
  if (entries == nullptr) return invalid("nodes-missing");
  if (entries->size() > kPageInspectMaximumSourceNodes) {
    return std::unexpected(BrowserProgramFailure::resourceLimit(BrowserProgramResource::pageInspectSourceNodes,
                                                                kPageInspectMaximumSourceNodes));
  }
  return std::move(*entries);
}

Projector::Result<std::vector<Json>> Projector::uniqueAXNodes(std::vector<Json> nodes) {
  // Keys view the ids of nodes already kept; a kept node is moved only forward into its final place, and
  // its object's members stay where they are.
  std::unordered_map<std::string_view, std::size_t> positions;
  positions.reserve(nodes.size());
  std::size_t kept = 0;
  for (auto& node : nodes) {
    const auto* id = nonEmptyObject(&node) != nullptr ? nodeIdentifier(node) : nullptr;
    if (id == nullptr) return invalid("node-id-invalid");
    if (const auto position = positions.find(*id); position != positions.end()) {
      // Exact equality: texts that differ only in their Unicode form make two different nodes.
      if (!(nodes[position->second] == node)) return invalid("conflicting-duplicate-node-identity");
      continue;
    }
    if (&nodes[kept] != &node) nodes[kept] = std::move(node);
    positions.emplace(*nodeIdentifier(nodes[kept]), kept);
    ++kept;
  }
  nodes.resize(kept);
  return nodes;
}

Projector::Result<std::vector<PageInspectNode>> Projector::projectNodes(const std::vector<Json>& uniqueNodes,
                                                                        const LayoutBounds& bounds,
                                                                        const NodeNames& tagNames,
                                                                        const PageInspectCredentialInputs& credentials,
                                                                        PageInspectTruncation& truncation) {
  auto parents = buildParentMap(uniqueNodes);
  if (!parents) return std::unexpected(std::move(parents.error()));
  const auto withheld = page_inspect::withheldValueNodes(uniqueNodes, credentials);
  std::unordered_map<std::string_view, std::int64_t> siblingCounts;
  std::vector<PageInspectNode> projected;
  projected.reserve(uniqueNodes.size());
  for (const auto& node : uniqueNodes) {
    const auto* ignored = nonEmptyObject(&node) != nullptr ? node.find("ignored") : nullptr;
    if (ignored == nullptr || ignored->ifBool() == nullptr) return invalid("node-shape-invalid");
    if (*ignored->ifBool()) continue;
    auto key = parentKey(node, *parents);
    if (!key) return std::unexpected(std::move(key.error()));
    auto& count = siblingCounts[*key];
    if (count >= kPageInspectMaximumSiblingElements) {
      truncation.reasons.insert(PageInspectTruncationReason::siblingElementLimit);
      continue;
    }
    const auto found = withheld.find(*node.findString("nodeId"));
    const auto withholding = found != withheld.end() ? found->second : PageInspectWithholding::none;
    auto made = makeNode(node, bounds, tagNames, withholding);
    if (!made) return std::unexpected(std::move(made.error()));
    ++count;
    projected.push_back(std::move(*made));
  }
  return projected;
}

Projector::Result<PageInspectNode> Projector::makeNode(const Json& node, const LayoutBounds& bounds,
                                                       const NodeNames& tagNames, PageInspectWithholding withholding) {
  const auto* id = nodeIdentifier(node);
  if (id == nullptr) return invalid("node-id-invalid");
  std::optional<std::int64_t> backendID;
  if (const auto* backend = node.find("backendDOMNodeId")) {
    backendID = integerMember(backend);
    if (!backendID || *backendID < 1) return invalid("backend-node-id-invalid");
  }
  auto role = requiredScalar(node, "role", "unknown");
  if (!role) return std::unexpected(std::move(role.error()));
  auto name = requiredScalar(node, "name", "");
  if (!name) return std::unexpected(std::move(name.error()));
  std::optional<std::string> valuePreview;
  if (const auto* value = node.find("value")) {
    const auto* object = nonEmptyObject(value);
    const auto* content = object != nullptr ? foundation::findMember(*object, "value") : nullptr;
    if (content == nullptr) return invalid("ax-value-invalid");
    valuePreview = scalarText(*content);
  }
  if (withholding != PageInspectWithholding::none) valuePreview.reset();
  if (withholding == PageInspectWithholding::valueAndName) name->clear();
  const auto* properties = node.find("properties");
  auto states = nodeStates(properties);
  if (!states) return std::unexpected(std::move(states.error()));

  std::optional<PageInspectBounds> box;
  std::optional<std::string> tagName;
  if (backendID) {
    if (const auto found = bounds.find(*backendID); found != bounds.end()) box = found->second;
    if (const auto found = tagNames.find(*backendID); found != tagNames.end()) tagName = found->second;
  }
  std::optional<BrowserProgramJSONValue> chromeRole;
  if (const auto* chrome = node.find("chromeRole"); chrome != nullptr && chrome->ifObject() != nullptr) {
    if (const auto* value = chrome->find("value")) chromeRole = BrowserProgramJSONValue(*value);
  }
  std::optional<BrowserProgramJSONValue> receivedProperties;
  if (properties != nullptr) receivedProperties = BrowserProgramJSONValue(*properties);
  auto eligibility = axValueSettability(*role, tagName, receivedProperties, chromeRole);
  return PageInspectNode{BrowserPageNodeReference{*id, backendID, *role, *name},
                         *role,
                         std::move(*name),
                         std::move(valuePreview),
                         std::move(*states),
                         box,
                         std::move(eligibility)};
}

Projector::Result<std::vector<std::string>> Projector::nodeStates(const Json* properties) {
  if (properties == nullptr) return std::vector<std::string>{};
  const auto* entries = properties->ifArray();
  if (entries == nullptr || entries->size() > kPageInspectMaximumProperties) {
    return invalid("properties-invalid-or-oversized");
  }
  std::vector<std::string> states;
  for (const auto& entry : *entries) {
    const auto* object = nonEmptyObject(&entry);
    const auto* name = object != nullptr ? foundation::findString(*object, "name") : nullptr;
    const auto* value = object != nullptr ? foundation::findMember(*object, "value") : nullptr;
    if (name == nullptr || value == nullptr) return invalid("property-shape-invalid");
    if (!isStatePropertyName(*name)) continue;
    auto text = stateText(*name, *value);
    if (!text) return std::unexpected(std::move(text.error()));
    if (*text) states.push_back(std::move(**text));
  }
  std::ranges::sort(states);
  states.erase(std::unique(states.begin(), states.end()), states.end());
  return states;
}

Projector::Result<std::optional<std::string>> Projector::stateText(std::string_view name, const Json& value) {
  const auto* object = nonEmptyObject(&value);
  const auto* content = object != nullptr ? foundation::findMember(*object, "value") : nullptr;
  if (content == nullptr) return invalid("property-value-invalid");
  if (const auto* flag = content->ifBool()) {
    if (name == "disabled") return std::string(*flag ? "disabled" : "enabled");
    if (name == "expanded") return std::string(*flag ? "expanded" : "collapsed");
    if (name == "checked" || name == "pressed") return std::string(name) + (*flag ? ":true" : ":false");
    if (*flag) return std::string(name);
    return std::optional<std::string>();
  }
  auto text = scalarText(*content);
  if (!text) return std::optional<std::string>();
  return std::string(name) + ":" + utf8Prefix(*text, kPageInspectMaximumStateValueBytes);
}

std::optional<std::string> Projector::scalarText(const Json& value) {
  if (const auto* text = value.ifString()) return *text;
  if (const auto* flag = value.ifBool()) return std::string(*flag ? "true" : "false");
  if (const auto* signedValue = value.ifInteger()) return std::to_string(*signedValue);
  if (const auto* unsignedValue = value.ifUnsignedInteger()) return std::to_string(*unsignedValue);
  if (const auto* number = value.ifNumber()) {
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, *number);
    std::string text(buffer, written.ptr);
    // The shortest form that reads back; an integral value keeps its ".0".
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
  }
  return std::nullopt;
}

std::string Projector::utf8Prefix(std::string_view text, std::int64_t bytes) {
  if (static_cast<std::int64_t>(text.size()) <= bytes) return std::string(text);
  if (bytes < 1) return {};
  auto cut = static_cast<std::size_t>(bytes);
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut));
}

}  // namespace browser_provider
