#include "browser_provider/accessibility/canonical_model/browser_ax_canonical_normalizer.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "browser_provider/accessibility/canonical_model/devtools_reply_members.hpp"

namespace browser_provider {

namespace {

using foundation::Json;
using Failure = BrowserProgramFailure;

constexpr std::size_t kMaximumNodeIDBytes = 8'192;
constexpr std::size_t kMaximumListEntries = 4'096;
// Bounds every walk through ignored nodes and every walk up the ancestors.
constexpr std::size_t kMaximumWalkEntries = 256;

constexpr std::array<std::string_view, 36> kAllowedProperties{
    "atomic",   "autocomplete", "busy",     "checked",      "controls",        "describedby",  "details",
    "disabled", "editable",     "errormessage", "expanded", "flowto",          "focusable",    "focused",
    "hasPopup", "invalid",      "keyshortcuts", "labelledby", "level",         "live",         "modal",
    "multiline", "multiselectable", "orientation", "placeholder", "pressed",   "radiogroup",   "relevant",
    "required", "roledescription", "selected", "settable",   "url",            "valuemax",     "valuemin",
    "valuetext"};

std::unexpected<Failure> axTreeInvalid(std::string evidence) {
  return std::unexpected(Failure::pageSnapshotInvalid("browser.ax.canonical", std::move(evidence)));
}

// The "value" member of a DevTools value object; null when there is none.
Json innerValue(const Json& node, std::string_view member) {
  const auto* object = node.find(member);
  const auto* value = object != nullptr ? object->find("value") : nullptr;
  return value != nullptr ? *value : Json(nullptr);
}

bool isPresentAndNotNull(const Json& object, std::string_view member) {
  const auto* value = object.find(member);
  return value != nullptr && !value->isNull();
}

// Where the accessible name came from: the first source not superseded that carries a value, else one
// that carries an attribute value, else the first one not superseded.
std::expected<std::optional<BrowserAXCanonicalNameSource>, Failure> nameSource(const Json* name) {
  if (!isNonEmptyObject(name)) return std::nullopt;
  const auto* sources = name->find("sources");
  if (sources == nullptr) return std::nullopt;
  if (sources->ifArray() == nullptr || sources->ifArray()->size() > kMaximumListEntries) {
    return axTreeInvalid("name-sources-invalid");
  }
  std::vector<const Json*> candidates;
  for (const auto& source : *sources->ifArray()) {
    if (source.ifObject() == nullptr) return axTreeInvalid("name-source-invalid");
    const auto* superseded = source.find("superseded");
    if (superseded == nullptr || superseded->ifBool() == nullptr || !*superseded->ifBool()) {
      candidates.push_back(&source);
    }
  }
  const auto carrying = [&](std::string_view member) {
    return std::ranges::find_if(candidates, [&](const Json* candidate) {
      return !candidate->ifObject()->empty() && isPresentAndNotNull(*candidate, member);
    });
  };
  auto chosen = carrying("value");
  if (chosen == candidates.end()) chosen = carrying("attributeValue");
  if (chosen == candidates.end()) chosen = candidates.begin();
  if (chosen == candidates.end()) return std::nullopt;
  const auto* type = (*chosen)->findString("type");
  if (type == nullptr) return std::nullopt;
  using Source = BrowserAXCanonicalNameSource;
  if (*type == "contents") return Source::contents;
  if (*type == "placeholder") return Source::placeholder;
  if (*type == "relatedElement") return Source::relatedElement;
  if (*type != "attribute") return std::nullopt;
  const auto* attribute = (*chosen)->findString("attribute");
  if (attribute != nullptr && *attribute == "placeholder") return Source::placeholder;
  if (attribute != nullptr && *attribute == "value") return Source::value;
  return Source::attribute;
}

using IndexByBackend = std::unordered_map<std::int64_t, std::int64_t>;

std::expected<std::vector<BrowserAXCanonicalRelatedNode>, Failure> relatedNodes(const Json* related,
                                                                                const IndexByBackend& indexByBackend) {
  std::vector<BrowserAXCanonicalRelatedNode> kept;
  if (related == nullptr) return kept;
  if (related->ifArray() == nullptr || related->ifArray()->size() > kMaximumListEntries) {
    return axTreeInvalid("related-nodes-invalid");
  }
  for (const auto& entry : *related->ifArray()) {
    if (entry.ifObject() == nullptr) return axTreeInvalid("related-node-invalid");
    BrowserAXCanonicalRelatedNode node;
    const auto* backendMember = entry.find("backendDOMNodeId");
    const auto backend = backendMember != nullptr ? integerValue(*backendMember) : std::nullopt;
    if (backend && *backend >= 0) {
      if (const auto found = indexByBackend.find(*backend); found != indexByBackend.end()) node.targetIndex = found->second;
    }
    if (const auto* text = entry.findString("text")) node.text = *text;
    if (const auto* idref = entry.findString("idref")) node.idref = *idref;
    if (node.targetIndex >= 0 || node.text || node.idref) kept.push_back(std::move(node));
  }
  return kept;
}

std::expected<BrowserAXCanonicalProperties, Failure> canonicalProperties(const Json* properties,
                                                                        const IndexByBackend& indexByBackend) {
  BrowserAXCanonicalProperties kept;
  if (properties == nullptr) return kept;
  if (properties->ifArray() == nullptr || properties->ifArray()->size() > kMaximumListEntries) {
    return axTreeInvalid("properties-invalid");
  }
  for (const auto& entry : *properties->ifArray()) {
    const auto* propertyName = isNonEmptyObject(&entry) ? entry.findString("name") : nullptr;
    if (propertyName == nullptr) return axTreeInvalid("property-invalid");
    if (std::ranges::find(kAllowedProperties, *propertyName) == kAllowedProperties.end()) continue;
    BrowserAXCanonicalProperty property{Json(nullptr), {}};
    if (const auto* value = entry.find("value"); value != nullptr && value->ifObject() != nullptr) {
      if (const auto* inner = value->find("value")) property.value = *inner;
      auto related = relatedNodes(value->find("relatedNodes"), indexByBackend);
      if (!related) return std::unexpected(related.error());
      property.relatedNodes = std::move(*related);
    }
    if (!property.value.isNull() || !property.relatedNodes.empty()) {
      kept.insert_or_assign(*propertyName, std::move(property));
    }
  }
  return kept;
}

}  // namespace

struct BrowserAXCanonicalNormalizer::Source {
  const Json* object = nullptr;
  std::string_view id;
  bool ignored = false;
  std::optional<std::int64_t> backend;
  std::vector<std::string_view> children;
};

// The state of one call, discarded at its end.
class BrowserAXCanonicalNormalizer::Pass {
 public:
  Pass(const BrowserAXCanonicalDOMMetadata::ByBackendID& metadata, std::string_view sourceKey,
       const std::optional<std::string>& targetID, std::string_view frameID)
      : metadata_(metadata), sourceKey_(sourceKey), targetID_(targetID), frameID_(frameID) {}

  std::expected<void, Failure> readSources(std::span<const Json> nodes) {
    sources_.reserve(nodes.size());
    std::unordered_set<std::int64_t> backends;
    for (const auto& node : nodes) {
      const auto* id = isNonEmptyObject(&node) ? node.findString("nodeId") : nullptr;
      const auto* ignored = node.find("ignored");
      if (id == nullptr || id->empty() || id->size() > kMaximumNodeIDBytes || ignored == nullptr ||
          ignored->ifBool() == nullptr || sourceByID_.contains(*id)) {
        return axTreeInvalid("source-node-invalid");
      }
      if (const auto* frame = node.find("frameId"); frame != nullptr && (frame->ifString() == nullptr ||
                                                                         *frame->ifString() != frameID_)) {
        return axTreeInvalid("ax-node-frame-mismatch");
      }
      Source source{&node, *id, *ignored->ifBool(), std::nullopt, {}};
      if (const auto* backend = node.find("backendDOMNodeId"); backend != nullptr && !backend->isNull()) {
        const auto value = integerValue(*backend);
        if (!value || *value < 1 || !backends.insert(*value).second) return axTreeInvalid("backend-identity-invalid");
        source.backend = *value;
      }
      if (const auto* children = node.find("childIds")) {
        if (children->ifArray() == nullptr || children->ifArray()->size() > nodes.size()) {
          return axTreeInvalid("children-invalid");
        }
        for (const auto& child : *children->ifArray()) {
          if (child.ifString() == nullptr || child.ifString()->empty()) return axTreeInvalid("child-id-invalid");
          source.children.emplace_back(*child.ifString());
        }
      }
      sourceByID_.emplace(source.id, sources_.size());
      sources_.push_back(std::move(source));
    }
    return {};
  }

  // Each visible node's parent is the visible node whose children, seen through ignored nodes, hold it.
  std::expected<void, Failure> assignParents() {
    parentOf_.assign(sources_.size(), std::nullopt);
    onGuard_.assign(sources_.size(), false);
    expandedUnder_.assign(sources_.size(), std::nullopt);
    expandedAtDepth_.assign(sources_.size(), 0);
    for (std::size_t parent = 0; parent < sources_.size(); ++parent) {
      if (sources_[parent].ignored) continue;
      onGuard_[parent] = true;
      guardSize_ = 1;
      for (const auto child : sources_[parent].children) {
        if (auto hung = hangUnder(parent, child); !hung) return hung;
      }
      onGuard_[parent] = false;
    }
    return {};
  }

  void indexVisible() {
    indexOf_.assign(sources_.size(), -1);
    for (std::size_t source = 0; source < sources_.size(); ++source) {
      if (sources_[source].ignored) continue;
      indexOf_[source] = static_cast<std::int64_t>(visible_.size());
      visible_.push_back(source);
      if (sources_[source].backend) indexByBackend_.emplace(*sources_[source].backend, indexOf_[source]);
    }
    sensitive_.assign(sources_.size(), false);
    for (const auto source : visible_) sensitive_[source] = isSensitive(source);
  }

  std::expected<std::vector<BrowserAXCanonicalNode>, Failure> build() {
    std::vector<BrowserAXCanonicalNode> nodes;
    nodes.reserve(visible_.size());
    for (const auto source : visible_) {
      auto node = canonicalNode(source);
      if (!node) return std::unexpected(node.error());
      nodes.push_back(std::move(*node));
    }
    return nodes;
  }

 private:
  // Hangs the visible nodes that `childID` stands for under `parent`: the node itself when it is visible,
  // else the visible nodes below it through ignored ones. An ignored node already expanded under the same
  // parent with a guard at least as deep is not expanded again: it would hang the same nodes under the same
  // parent, and without this a reply whose ignored nodes share children grows exponentially.
  std::expected<void, Failure> hangUnder(std::size_t parent, std::string_view childID) {
    const auto found = sourceByID_.find(childID);
    if ((found != sourceByID_.end() && onGuard_[found->second]) || guardSize_ > kMaximumWalkEntries) {
      return axTreeInvalid("ignored-ancestor-cycle-or-depth");
    }
    if (found == sourceByID_.end()) return {};
    const auto child = found->second;
    if (!sources_[child].ignored) {
      if (parentOf_[child] && *parentOf_[child] != parent) return axTreeInvalid("multiple-parents");
      parentOf_[child] = parent;
      return {};
    }
    if (expandedUnder_[child] == parent && expandedAtDepth_[child] >= guardSize_) return {};
    expandedUnder_[child] = parent;
    expandedAtDepth_[child] = guardSize_;
    onGuard_[child] = true;
    ++guardSize_;
    for (const auto grandchild : sources_[child].children) {
      if (auto hung = hangUnder(parent, grandchild); !hung) return hung;
    }
    --guardSize_;
    onGuard_[child] = false;
    return {};
  }

  const BrowserAXCanonicalDOMMetadata* metadataOf(std::size_t source) const {
    if (!sources_[source].backend) return nullptr;
    const auto found = metadata_.find(*sources_[source].backend);
    return found != metadata_.end() ? &found->second : nullptr;
  }

  // A node whose DOM node has no usable metadata counts as sensitive; a select's popup takes the select's
  // verdict, so the options of a plain select stay readable.
  bool isSensitive(std::size_t source) const {
    if (!sources_[source].backend) return false;
    if (const auto* own = metadataOf(source)) return own->credential;
    const auto* role = sources_[source].object->find("role");
    const auto* roleValue = role != nullptr ? role->findString("value") : nullptr;
    if (roleValue != nullptr && *roleValue == "MenuListPopup" && parentOf_[source]) {
      const auto* parentMetadata = metadataOf(*parentOf_[source]);
      if (parentMetadata != nullptr && parentMetadata->tagName == "select") return parentMetadata->credential;
    }
    return true;
  }

  std::expected<BrowserAXCanonicalNode, Failure> canonicalNode(std::size_t source) const {
    // Any cycle among parents also walks past the guard, with the same evidence.
    bool ancestorSensitive = false;
    std::size_t ancestors = 0;
    for (auto ancestor = parentOf_[source]; ancestor; ancestor = parentOf_[*ancestor]) {
      if (++ancestors > kMaximumWalkEntries) return axTreeInvalid("parent-cycle-or-depth");
      ancestorSensitive = ancestorSensitive || sensitive_[*ancestor];
    }
    const auto& raw = *sources_[source].object;
    const auto* metadata = metadataOf(source);
    const bool own = sources_[source].backend && (metadata == nullptr || metadata->credential);
    const bool withheld = own || ancestorSensitive;

    BrowserAXCanonicalNode node;
    node.value = innerValue(raw, "value");
    node.name = innerValue(raw, "name");
    auto origin = nameSource(raw.find("name"));
    if (!origin) return std::unexpected(origin.error());
    node.nameSource = *origin;
    auto properties = canonicalProperties(raw.find("properties"), indexByBackend_);
    if (!properties) return std::unexpected(properties.error());
    node.properties = std::move(*properties);
    if (withheld) node.properties.erase("valuetext");
    node.parentIndex = parentOf_[source] ? indexOf_[*parentOf_[source]] : -1;
    node.nodeID = std::string(sourceKey_) + ":" + std::string(frameID_) + ":" + std::string(sources_[source].id);
    node.role = innerValue(raw, "role");
    node.chromeRole = innerValue(raw, "chromeRole");
    const bool nameRepeatsValue =
        node.nameSource == BrowserAXCanonicalNameSource::value || isEqual(node.name, node.value);
    if (ancestorSensitive || (own && nameRepeatsValue)) node.name = Json(nullptr);
    node.description = withheld ? Json(nullptr) : innerValue(raw, "description");
    if (withheld) node.value = Json(nullptr);
    node.dom = metadata != nullptr ? browserAXCanonicalDOMFacts(*metadata, withheld) : Json(nullptr);
    node.backendDOMNodeID = sources_[source].backend;
    node.targetID = targetID_;
    node.frameID = std::string(frameID_);
    node.accessibilityNodeID = std::string(sources_[source].id);
    return node;
  }

  const BrowserAXCanonicalDOMMetadata::ByBackendID& metadata_;
  std::string_view sourceKey_;
  const std::optional<std::string>& targetID_;
  std::string_view frameID_;

  std::vector<Source> sources_;
  std::unordered_map<std::string_view, std::size_t> sourceByID_;
  std::vector<std::optional<std::size_t>> parentOf_;  // by source, the parent's source
  std::vector<bool> onGuard_;                         // the parent and the ignored nodes of the current walk
  std::size_t guardSize_ = 0;
  std::vector<std::optional<std::size_t>> expandedUnder_;
  std::vector<std::size_t> expandedAtDepth_;
  std::vector<std::size_t> visible_;  // source of each output index
  std::vector<std::int64_t> indexOf_;  // output index of each source, -1 for an ignored one
  IndexByBackend indexByBackend_;
  std::vector<bool> sensitive_;
};

std::expected<std::vector<BrowserAXCanonicalNode>, Failure> BrowserAXCanonicalNormalizer::normalize(
    std::span<const Json> nodes, const BrowserAXCanonicalDOMMetadata::ByBackendID& metadata,
    std::string_view sourceKey, const std::optional<std::string>& targetID, std::string_view frameID) {
  if (sourceKey.empty() || frameID.empty() || nodes.size() > kBrowserAXCanonicalNodeBudget) {
    return axTreeInvalid("scope-or-node-budget-invalid");
  }
  Pass pass(metadata, sourceKey, targetID, frameID);
  if (auto read = pass.readSources(nodes); !read) return std::unexpected(read.error());
  if (auto parents = pass.assignParents(); !parents) return std::unexpected(parents.error());
  pass.indexVisible();
  return pass.build();
}

}  // namespace browser_provider
