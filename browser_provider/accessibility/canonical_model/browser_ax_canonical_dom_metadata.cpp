// The DOM metadata reader: one frame's document of a DOM snapshot, read strictly, for the backend nodes
// the frame's accessibility tree names.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "browser_provider/accessibility/canonical_model/browser_ax_canonical_model.hpp"
#include "browser_provider/accessibility/canonical_model/credential_field_pattern.hpp"
#include "browser_provider/accessibility/canonical_model/devtools_reply_members.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {

namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;
using Strings = std::vector<std::string_view>;

constexpr std::size_t kMaximumStrings = 100'000;
constexpr std::size_t kMaximumDocuments = 4'096;
constexpr std::size_t kMaximumSelected = 100'000;
constexpr std::size_t kMaximumDocumentEntries = 100'000;
constexpr std::size_t kMaximumAttributeEntries = 8'192;
constexpr double kMaximumCoordinate = 1e9;

constexpr std::array<std::string_view, 4> kMetadataAttributes{"id", "class", "role", "aria-description"};
constexpr std::array<std::string_view, 7> kCredentialHintAttributes{"type",        "autocomplete", "id",   "name",
                                                                    "placeholder", "aria-label",   "title"};

std::unexpected<Failure> domSnapshotInvalid(std::string evidence) {
  return std::unexpected(Failure::pageSnapshotInvalid("browser.ax.canonical.dom", std::move(evidence)));
}

const JsonArray* arrayMember(const Json& object, std::string_view name) {
  const auto* member = object.find(name);
  return member != nullptr ? member->ifArray() : nullptr;
}

template <std::size_t N>
bool isOneOf(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

// An integer of either case or a finite number, of magnitude at most 1e9, as a double.
std::optional<double> boundedCoordinate(const Json& value) {
  double number = 0;
  if (const auto integer = integerValue(value)) {
    number = static_cast<double>(*integer);
  } else if (value.ifUnsignedInteger() != nullptr) {
    return std::nullopt;  // beyond every signed integer, so beyond the bound
  } else if (value.ifNumber() != nullptr && std::isfinite(*value.ifNumber())) {
    number = *value.ifNumber();
  } else {
    return std::nullopt;
  }
  if (std::fabs(number) > kMaximumCoordinate) return std::nullopt;
  return number;
}

// A string-table reference: absent is the empty text, -1 too where `allowNone`.
std::expected<std::string_view, Failure> stringTableEntry(const Json* value, bool allowNone, const Strings& strings) {
  if (value == nullptr) return std::string_view();
  const auto index = integerValue(*value);
  if (!index) return domSnapshotInvalid("string-table-index-invalid");
  if (allowNone && value->ifInteger() != nullptr && *index == -1) return std::string_view();
  if (*index < 0 || static_cast<std::uint64_t>(*index) >= strings.size()) return domSnapshotInvalid("string-table-index-invalid");
  return strings[static_cast<std::size_t>(*index)];
}

std::expected<double, Failure> scrollOffset(const Json& document, std::string_view key) {
  const auto* member = document.find(key);
  if (member == nullptr) return 0.0;
  const auto offset = boundedCoordinate(*member);
  if (!offset) return domSnapshotInvalid("scroll-offset-invalid");
  return *offset;
}

// The frame id text of a document, or the failure of its "frameId" member.
std::expected<std::string_view, Failure> documentFrameID(const Json& document, const Strings& strings) {
  if (!isNonEmptyObject(&document) || document.find("frameId") == nullptr) return domSnapshotInvalid("document-frame-id-missing");
  return stringTableEntry(document.find("frameId"), false, strings);
}

// A document that is not the frame's own may not hold a node the frame's tree names.
std::expected<void, Failure> checkForeignDocument(const Json& document,
                                                  const std::unordered_set<std::int64_t>& selected) {
  const auto* nodes = document.find("nodes");
  const auto* backends = isNonEmptyObject(nodes) ? arrayMember(*nodes, "backendNodeId") : nullptr;
  if (!isNonEmptyObject(&document) || backends == nullptr) return domSnapshotInvalid("document-arrays-invalid");
  for (const auto& entry : *backends) {
    const auto backend = integerValue(entry);
    if (backend && selected.contains(*backend)) return domSnapshotInvalid("selected-backend-outside-frame-document");
  }
  return {};
}

// The node and layout arrays of the frame's document, checked for their shape.
struct DocumentArrays {
  const JsonArray* backendNodeId = nullptr;
  const JsonArray* nodeName = nullptr;
  const JsonArray* attributes = nullptr;
  const JsonArray* nodeIndex = nullptr;
  const JsonArray* bounds = nullptr;
};

std::expected<DocumentArrays, Failure> documentArrays(const Json& document) {
  const auto* nodes = document.find("nodes");
  const auto* layout = document.find("layout");
  if (!isNonEmptyObject(nodes) || !isNonEmptyObject(layout)) return domSnapshotInvalid("document-arrays-invalid");
  DocumentArrays arrays{arrayMember(*nodes, "backendNodeId"), arrayMember(*nodes, "nodeName"),
                        arrayMember(*nodes, "attributes"), arrayMember(*layout, "nodeIndex"),
                        arrayMember(*layout, "bounds")};
  if (arrays.backendNodeId == nullptr || arrays.nodeName == nullptr || arrays.attributes == nullptr ||
      arrays.nodeIndex == nullptr || arrays.bounds == nullptr) {
    return domSnapshotInvalid("document-arrays-invalid");
  }
  const auto nodeCount = arrays.backendNodeId->size();
  if (arrays.nodeName->size() != nodeCount || arrays.attributes->size() != nodeCount ||
      nodeCount > kMaximumDocumentEntries || arrays.bounds->size() != arrays.nodeIndex->size() ||
      arrays.nodeIndex->size() > kMaximumDocumentEntries) {
    return domSnapshotInvalid("document-arrays-invalid");
  }
  return arrays;
}

std::expected<std::vector<std::int64_t>, Failure> backendIDs(const JsonArray& entries) {
  std::vector<std::int64_t> backends;
  backends.reserve(entries.size());
  std::unordered_set<std::int64_t> seen;
  for (const auto& entry : entries) {
    const auto backend = integerValue(entry);
    if (!backend || *backend < 1 || !seen.insert(*backend).second) return domSnapshotInvalid("backend-identity-invalid");
    backends.push_back(*backend);
  }
  return backends;
}

// The viewport bounds of each selected node that has a layout box; a later box replaces an earlier one.
std::expected<std::unordered_map<std::size_t, Json>, Failure> selectedBounds(
    const DocumentArrays& arrays, const std::vector<std::int64_t>& backends,
    const std::unordered_set<std::int64_t>& selected, double scrollX, double scrollY) {
  std::unordered_map<std::size_t, Json> bounds;
  for (std::size_t entry = 0; entry < arrays.nodeIndex->size(); ++entry) {
    const auto node = integerValue((*arrays.nodeIndex)[entry]);
    if (!node || *node < 0 || static_cast<std::uint64_t>(*node) >= backends.size()) {
      return domSnapshotInvalid("layout-node-index-invalid");
    }
    const auto index = static_cast<std::size_t>(*node);
    if (!selected.contains(backends[index])) continue;
    const auto* box = (*arrays.bounds)[entry].ifArray();
    if (box == nullptr || box->size() < 4) return domSnapshotInvalid("layout-bounds-invalid");
    std::array<double, 4> values{};
    for (std::size_t coordinate = 0; coordinate < values.size(); ++coordinate) {
      const auto value = boundedCoordinate((*box)[coordinate]);
      if (!value) return domSnapshotInvalid("layout-coordinate-invalid");
      values[coordinate] = *value;
    }
    if (values[2] < 0 || values[3] < 0) return domSnapshotInvalid("layout-size-invalid");
    bounds[index] = Json(JsonArray{Json(values[0] - scrollX), Json(values[1] - scrollY), Json(values[2]),
                                   Json(values[3])});
  }
  return bounds;
}

// The metadata attributes and credential hints of one selected node.
std::expected<BrowserAXCanonicalDOMMetadata, Failure> nodeMetadata(const Json& attributeEntries, const Json& nodeName,
                                                                   const Strings& strings) {
  const auto* entries = attributeEntries.ifArray();
  if (entries == nullptr || entries->size() % 2 != 0 || entries->size() > kMaximumAttributeEntries) {
    return domSnapshotInvalid("selected-attributes-or-identity-invalid");
  }
  BrowserAXCanonicalDOMMetadata metadata;
  std::string hints;
  bool firstHint = true;
  for (std::size_t pair = 0; pair < entries->size(); pair += 2) {
    const auto name = stringTableEntry(&(*entries)[pair], true, strings);
    if (!name) return std::unexpected(name.error());
    const auto value = stringTableEntry(&(*entries)[pair + 1], true, strings);
    if (!value) return std::unexpected(value.error());
    const auto lower = foundation::text::lowercased(*name);
    if (isOneOf(kMetadataAttributes, lower)) metadata.attributes.insert_or_assign(std::string(*name), std::string(*value));
    if (isOneOf(kCredentialHintAttributes, lower)) {
      if (!firstHint) hints += ' ';
      hints += *value;
      firstHint = false;
    }
  }
  const auto tag = stringTableEntry(&nodeName, true, strings);
  if (!tag) return std::unexpected(tag.error());
  metadata.tagName = foundation::text::lowercased(*tag);
  metadata.credential = metadata.tagName == "input" && matchesCredentialFieldPattern(hints);
  return metadata;
}

}  // namespace

std::expected<BrowserAXCanonicalDOMMetadata::ByBackendID, Failure> BrowserAXCanonicalDOMMetadata::read(
    const Json& snapshot, std::string_view frameID, const std::unordered_set<std::int64_t>& selected) {
  const auto* stringEntries = isNonEmptyObject(&snapshot) ? arrayMember(snapshot, "strings") : nullptr;
  const auto* documents = isNonEmptyObject(&snapshot) ? arrayMember(snapshot, "documents") : nullptr;
  if (frameID.empty() || stringEntries == nullptr || stringEntries->size() > kMaximumStrings ||
      documents == nullptr || documents->size() > kMaximumDocuments || selected.size() > kMaximumSelected ||
      std::ranges::any_of(selected, [](std::int64_t backend) { return backend < 1; })) {
    return domSnapshotInvalid("snapshot-shape-invalid");
  }
  Strings strings;
  strings.reserve(stringEntries->size());
  for (const auto& entry : *stringEntries) {
    if (entry.ifString() == nullptr) return domSnapshotInvalid("string-table-entry-invalid");
    strings.emplace_back(*entry.ifString());
  }
  std::vector<bool> matches;
  matches.reserve(documents->size());
  for (const auto& document : *documents) {
    const auto documentFrame = documentFrameID(document, strings);
    if (!documentFrame) return std::unexpected(documentFrame.error());
    matches.push_back(*documentFrame == frameID);
  }
  if (std::ranges::count(matches, true) != 1) return domSnapshotInvalid("document-frame-identity-ambiguous-or-missing");
  for (std::size_t index = 0; index < documents->size(); ++index) {
    if (matches[index]) continue;
    if (auto foreign = checkForeignDocument((*documents)[index], selected); !foreign) {
      return std::unexpected(foreign.error());
    }
  }
  const auto& document = (*documents)[static_cast<std::size_t>(std::ranges::find(matches, true) - matches.begin())];
  const auto arrays = documentArrays(document);
  if (!arrays) return std::unexpected(arrays.error());
  const auto scrollX = scrollOffset(document, "scrollOffsetX");
  if (!scrollX) return std::unexpected(scrollX.error());
  const auto scrollY = scrollOffset(document, "scrollOffsetY");
  if (!scrollY) return std::unexpected(scrollY.error());
  const auto backends = backendIDs(*arrays->backendNodeId);
  if (!backends) return std::unexpected(backends.error());
  auto bounds = selectedBounds(*arrays, *backends, selected, *scrollX, *scrollY);
  if (!bounds) return std::unexpected(bounds.error());

  ByBackendID result;
  for (std::size_t index = 0; index < backends->size(); ++index) {
    const auto backend = (*backends)[index];
    if (!selected.contains(backend)) continue;
    if (result.contains(backend)) return domSnapshotInvalid("selected-attributes-or-identity-invalid");
    auto metadata = nodeMetadata((*arrays->attributes)[index], (*arrays->nodeName)[index], strings);
    if (!metadata) return std::unexpected(metadata.error());
    if (const auto box = bounds->find(index); box != bounds->end()) metadata->bounds = std::move(box->second);
    result.emplace(backend, std::move(*metadata));
  }
  return result;
}

}  // namespace browser_provider
