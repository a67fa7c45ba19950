// The DOM snapshot's string table, the main frame's document, its layout boxes and tag names, each list
// bounded before it is walked.
#include <cmath>

#include "browser_provider/page_inspect/projector/corvane_zurirevi_page_snapshot_projector.hpp"
#include "browser_provider/page_inspect/projector/projector_json_reads.hpp"

namespace browser_provider {

namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Projector = CorvaneZurireviPageSnapshotProjector;
using page_inspect::integerMember;
using page_inspect::nonEmptyObject;

std::unexpected<BrowserProgramFailure> invalid(std::string component, std::string evidence) {
  return std::unexpected(BrowserProgramFailure::pageSnapshotInvalid(std::move(component), std::move(evidence)));
}

// The string a member names by index into the table, or nullptr when it names none.
const std::string* indexedString(const JsonObject& object, std::string_view member,
                                 const std::vector<std::string>& strings) {
  return page_inspect::stringAtIndex(foundation::findMember(object, member), strings);
}

const JsonArray* boundedArray(const JsonObject* object, std::string_view member, std::size_t maximum) {
  const auto* array = object != nullptr ? foundation::findMember(*object, member) : nullptr;
  const auto* entries = array != nullptr ? array->ifArray() : nullptr;
  return entries != nullptr && entries->size() <= maximum ? entries : nullptr;
}

std::optional<double> layoutNumber(const Json& value) {
  if (const auto* number = value.ifNumber()) return *number;
  if (const auto* signedValue = value.ifInteger()) return static_cast<double>(*signedValue);
  if (const auto* unsignedValue = value.ifUnsignedInteger()) return static_cast<double>(*unsignedValue);
  return std::nullopt;
}

PageInspectBounds unionOf(const PageInspectBounds& a, const PageInspectBounds& b) {
  const double left = std::min(a.x, b.x);
  const double top = std::min(a.y, b.y);
  const double right = std::max(a.x + a.width, b.x + b.width);
  const double bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

}  // namespace

Projector::Result<std::vector<std::string>> Projector::readStringTable(const Json& snapshot) {
  const auto* entries = boundedArray(nonEmptyObject(&snapshot), "strings", kPageInspectMaximumStrings);
  if (entries == nullptr) return invalid("strings", "strings-invalid-or-oversized");
  std::vector<std::string> strings;
  strings.reserve(entries->size());
  for (const auto& entry : *entries) {
    const auto* text = entry.ifString();
    if (text == nullptr) return invalid("strings", "entry-not-string");
    strings.push_back(*text);
  }
  return strings;
}

Projector::Result<PageInspectDocument> Projector::readMainFrameDocument(const Json& snapshot,
                                                                        const std::vector<std::string>& strings,
                                                                        std::string_view mainFrameID,
                                                                        std::string_view mainFrameURL) {
  const auto* documents = boundedArray(nonEmptyObject(&snapshot), "documents", kPageInspectMaximumDocuments);
  if (documents == nullptr) return invalid("documents", "documents-invalid-or-oversized");
  std::optional<PageInspectDocument> kept;
  std::size_t keptCount = 0;
  for (const auto& entry : *documents) {
    const auto* document = entry.ifObject();
    if (document == nullptr) return invalid("documents", "document-not-object");
    const auto* frameID = indexedString(*document, "frameId", strings);
    if (frameID == nullptr) return invalid("documents.frameId", "string-index-invalid");
    if (*frameID != mainFrameID) continue;
    const auto* url = indexedString(*document, "documentURL", strings);
    if (url == nullptr) return invalid("documents.documentURL", "string-index-invalid");
    const auto* title = indexedString(*document, "title", strings);
    if (title == nullptr) return invalid("documents.title", "string-index-invalid");
    if (++keptCount == 1) kept = PageInspectDocument{document, *url, *title};
  }
  if (keptCount != 1) return invalid("documents", "main-frame-document-count-invalid");
  if (kept->url != mainFrameURL) {
    return std::unexpected(BrowserProgramFailure::pageInspectionDocumentChanged(
        BrowserDocumentIdentityCheckStage::domSnapshotProjection, {BrowserDocumentIdentityField::url}));
  }
  return std::move(*kept);
}

Projector::Result<Projector::LayoutBounds> Projector::readLayoutBounds(const JsonObject& document,
                                                                       const std::string& component) {
  const JsonObject* nodes = document.empty() ? nullptr : nonEmptyObject(foundation::findMember(document, "nodes"));
  const JsonObject* layout = document.empty() ? nullptr : nonEmptyObject(foundation::findMember(document, "layout"));
  const auto* backendIDs = boundedArray(nodes, "backendNodeId", kPageInspectMaximumDOMNodes);
  const auto* nodeIndexes = boundedArray(layout, "nodeIndex", kPageInspectMaximumLayoutEntries);
  const auto* boxes = boundedArray(layout, "bounds", kPageInspectMaximumLayoutEntries);
  if (backendIDs == nullptr || nodeIndexes == nullptr || boxes == nullptr || nodeIndexes->size() != boxes->size()) {
    return invalid(component, "layout-shape-invalid");
  }
  LayoutBounds bounds;
  bounds.reserve(nodeIndexes->size());
  for (std::size_t i = 0; i < nodeIndexes->size(); ++i) {
    const auto index = integerMember(&(*nodeIndexes)[i]);
    if (!index || *index < 0 || static_cast<std::uint64_t>(*index) >= backendIDs->size()) {
      return invalid(component, "layout-node-index-invalid");
    }
    const auto backendID = integerMember(&(*backendIDs)[static_cast<std::size_t>(*index)]);
    if (!backendID || *backendID < 1) return invalid(component, "layout-node-index-invalid");
    auto box = readBoundsEntry((*boxes)[i], component);
    if (!box) return std::unexpected(std::move(box.error()));
    auto [stored, inserted] = bounds.try_emplace(*backendID, *box);
    if (!inserted) stored->second = unionOf(stored->second, *box);
  }
  return bounds;
}

Projector::Result<PageInspectBounds> Projector::readBoundsEntry(const Json& entry, const std::string& component) {
  const auto* numbers = entry.ifArray();
  if (numbers == nullptr || numbers->size() != 4) return invalid(component, "layout-bounds-invalid");
  double values[4];
  for (std::size_t i = 0; i < 4; ++i) {
    const auto number = layoutNumber((*numbers)[i]);
    if (!number || !std::isfinite(*number)) return invalid(component, "layout-bounds-invalid");
    values[i] = *number;
  }
  const auto origin = [](double v) { return std::abs(v) <= kPageInspectMaximumCoordinate; };
  const auto extent = [](double v) { return v >= 0 && v <= kPageInspectMaximumCoordinate; };
  if (!origin(values[0]) || !origin(values[1]) || !extent(values[2]) || !extent(values[3])) {
    return invalid(component, "layout-bounds-invalid");
  }
  // A negative zero extent is an extent of 0.
  return PageInspectBounds{values[0], values[1], values[2] + 0.0, values[3] + 0.0};
}

Projector::NodeNames Projector::readNodeNames(const JsonObject& document, const std::vector<std::string>& strings) {
  const JsonObject* nodes = document.empty() ? nullptr : nonEmptyObject(foundation::findMember(document, "nodes"));
  const auto* backendIDs = boundedArray(nodes, "backendNodeId", kPageInspectMaximumDOMNodes);
  const auto* names = boundedArray(nodes, "nodeName", kPageInspectMaximumDOMNodes);
  if (backendIDs == nullptr || names == nullptr || backendIDs->size() != names->size()) return {};
  NodeNames tagNames;
  tagNames.reserve(backendIDs->size());
  for (std::size_t i = 0; i < backendIDs->size(); ++i) {
    const auto backendID = integerMember(&(*backendIDs)[i]);
    const auto* name = page_inspect::stringAtIndex(&(*names)[i], strings);
    if (!backendID || *backendID < 1 || name == nullptr) return {};
    if (!tagNames.try_emplace(*backendID, *name).second) return {};
  }
  return tagNames;
}

}  // namespace browser_provider
