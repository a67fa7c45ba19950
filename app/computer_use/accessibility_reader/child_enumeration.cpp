// The reader's child lists. Lists are cached per observation; an element with more than 100 children is
// read in chunks of 100 (within an observation only), listing at most 4,096 children, matching at most
// 4,096 visible children and scanning at most 65,536 for them. A list the observation already holds
// whole (read ahead with its element) gives the count and the chunks from there.
//
// The two variants' names read the wrong way round, and the behaviour is kept on purpose: `readChildren`
// answers the application's own visible children when it lists them (an empty visible list gives an
// empty, complete selection), `readVisibleChildren` every child, marked by whether it is listed visible.
// Past one chunk both answer only the children a visible list names, when the application keeps one;
// `readEveryChild` answers them all.
#include <algorithm>
#include <list>

#include "app/computer_use/accessibility_reader/accessibility_batch.hpp"
#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"

namespace wayfern {

using platform::AccessibilityElement;
using platform::AccessibilityError;
using Attribute = ComputerAccessibilityAttribute;
using Evidence = MacOSComputerChildVisibilityEvidence;

namespace {

constexpr std::int64_t kChildChunk = 100;
constexpr std::int64_t kListedChildLimit = 4096;
constexpr std::int64_t kMatchedVisibleLimit = 4096;
constexpr std::int64_t kScannedChildLimit = 65536;
constexpr std::string_view kChildrenName = "AXChildren";
// The three lists one batch reads for a child selection.
const std::vector<std::string> kChildListNames{"AXChildren", "AXVisibleRows", "AXVisibleChildren"};

MacOSComputerChildSelection emptyIncomplete() { return {{}, true}; }

// Each visible element takes the first equal child not taken yet; one without is skipped.
std::vector<MacOSComputerIndexedChild> indexVisibleChildren(const std::vector<AccessibilityElement>& visible,
                                                            const std::vector<AccessibilityElement>& all) {
  std::vector<bool> taken(all.size(), false);
  std::vector<MacOSComputerIndexedChild> indexed;
  for (const auto& element : visible) {
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (taken[i] || all[i] != element) continue;
      taken[i] = true;
      indexed.push_back({static_cast<std::int64_t>(i), element, Evidence::visibleChildren});
      break;
    }
  }
  return indexed;
}

MacOSComputerChildSelection classifyChildren(const std::vector<AccessibilityElement>& children,
                                             const std::vector<AccessibilityElement>& visible) {
  if (children.empty()) return {{}, !visible.empty()};
  MacOSComputerChildSelection selection;
  for (std::size_t i = 0; i < children.size(); ++i) {
    const bool listed = std::ranges::find(visible, children[i]) != visible.end();
    selection.children.push_back(
        {static_cast<std::int64_t>(i), children[i], listed ? Evidence::visibleChildren : Evidence::unfilteredChildren});
  }
  return selection;
}

// The whole child list the observation holds for the element, when it read one.
std::optional<std::vector<AccessibilityElement>> cachedChildrenList(MacOSComputerAXObservationDiagnostics& diagnostics,
                                                                    const AccessibilityElement& element) {
  const auto known = diagnostics.cachedAttributeValue(element, kChildrenName);
  if (!known || !known->object) return std::nullopt;
  return known->object->elementArray();
}

// One chunk of "AXChildren": its elements, or the code that ended it (`success` for a wrong shape).
using Chunk = std::expected<std::vector<AccessibilityElement>, AccessibilityError>;

InspectResult<Chunk> readChunk(const MacOSComputerAccessibilityReader& reader, const AccessibilityElement& element,
                               std::int64_t offset, std::int64_t count, std::int64_t total) {
  auto& diagnostics = *reader.observationDiagnostics;
  COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
  std::optional<std::int64_t> revision;
  if (diagnostics.ensureInvalidationMonitor(element)) revision = diagnostics.dropInvalidatedCaches();
  Chunk chunk;
  const auto whole = cachedChildrenList(diagnostics, element);
  if (auto cached = diagnostics.cachedRange(element, kChildrenName, offset, count, total)) {
    chunk = std::move(*cached);
  } else if (whole && static_cast<std::int64_t>(whole->size()) == total && offset + count <= total) {
    // The list read whole answers the chunk as the ranged read would.
    chunk = std::vector<AccessibilityElement>(whole->begin() + offset, whole->begin() + offset + count);
  } else {
    const auto read = reader.client->copyAttributeValues(element, kChildrenName, offset, count);
    if (!read) {
      chunk = std::unexpected(read.error());
    } else {
      std::vector<AccessibilityElement> elements;
      for (const auto& value : *read) {
        const auto* held = value.as<AccessibilityElement>();
        if (held == nullptr) break;
        elements.push_back(*held);
      }
      if (elements.size() != read->size()) {
        chunk = std::unexpected(AccessibilityError::success);
      } else {
        diagnostics.storeRange(element, kChildrenName, offset, total, elements, revision);
        chunk = std::move(elements);
      }
    }
  }
  COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
  if (chunk && static_cast<std::int64_t>(chunk->size()) != count) chunk = std::unexpected(AccessibilityError::success);
  if (!chunk && chunk.error() == AccessibilityError::apiDisabled) {
    return std::unexpected(reader.readFailed(Attribute::children, platform::accessibilityStatus(chunk.error())));
  }
  return chunk;
}

// The first chunk refused as unsupported: the plain reads follow.
bool refusesRangedReads(const Chunk& chunk, std::int64_t offset) {
  return offset == 0 && !chunk &&
         (chunk.error() == AccessibilityError::attributeUnsupported || chunk.error() == AccessibilityError::notImplemented);
}

// A chunk that failed or had the wrong shape ends the list where it is, incomplete.
MacOSComputerChildSelection endedByFailedChunk(MacOSComputerAXObservationDiagnostics& diagnostics,
                                               const AccessibilityElement& element,
                                               MacOSComputerChildSelection partial) {
  diagnostics.recordUnavailableAttribute(element, Attribute::children);
  partial.incomplete = true;
  return partial;
}

}  // namespace

void MacOSComputerAccessibilityReader::readChildListsAhead(std::span<const AccessibilityElement> elements) const {
  if (!observationDiagnostics) return;
  const auto holds = [&](const AccessibilityElement& element, std::string_view name, auto&& test) {
    const auto known = observationDiagnostics->cachedAttributeValue(element, name);
    return known && known->object && test(*known->object);
  };
  std::vector<AccessibilityElement> parents;
  for (const auto& element : elements) {
    const bool fewChildren = holds(element, kChildrenName, [](const platform::AccessibilityValue& value) {
      const auto listed = value.elementArray();
      return listed && !listed->empty() && static_cast<std::int64_t>(listed->size()) <= kChildChunk;
    });
    if (fewChildren && !isKnownUnshown(element)) parents.push_back(element);
  }
  readAhead(parents, kChildListNames);
}

InspectResult<MacOSComputerChildSelection> MacOSComputerAccessibilityReader::readChildren(
    const AccessibilityElement& element) const {
  return readChildSelection(element, ChildVariant::all);
}

InspectResult<MacOSComputerChildSelection> MacOSComputerAccessibilityReader::readVisibleChildren(
    const AccessibilityElement& element) const {
  return readChildSelection(element, ChildVariant::visible);
}

InspectResult<MacOSComputerChildSelection> MacOSComputerAccessibilityReader::readEveryChild(
    const AccessibilityElement& element) const {
  COMPUTER_INSPECT_CHECK(checkCancellationAndDeadline());
  FOUNDATION_TRY(ranged, readChildrenInRanges(element, VisibleList::ignored));
  if (ranged) return std::move(*ranged);
  return readVisibleChildren(element);
}

InspectResult<MacOSComputerChildSelection> MacOSComputerAccessibilityReader::readChildSelection(
    const AccessibilityElement& element, ChildVariant variant) const {
  COMPUTER_INSPECT_CHECK(checkCancellationAndDeadline());
  const bool complete = variant == ChildVariant::visible;
  std::optional<std::int64_t> revision;
  if (observationDiagnostics) {
    if (auto cached = observationDiagnostics->cachedChildren(element, complete)) return std::move(*cached);
    if (observationDiagnostics->ensureInvalidationMonitor(element)) revision = observationDiagnostics->dropInvalidatedCaches();
  }
  FOUNDATION_TRY(selection, variant == ChildVariant::all ? copyChildren(element) : copyVisibleChildren(element));
  if (observationDiagnostics && revision) {
    observationDiagnostics->storeCachedChildren(selection, element, complete, revision);
  }
  return selection;
}

InspectResult<MacOSComputerChildSelection> MacOSComputerAccessibilityReader::copyChildren(
    const AccessibilityElement& element) const {
  FOUNDATION_TRY(ranged, readChildrenInRanges(element));
  if (ranged) return std::move(*ranged);
  FOUNDATION_TRY(all, copyChildrenValue(element));
  if (observationDiagnostics && observationDiagnostics->isChildrenUnavailable(element)) return emptyIncomplete();
  FOUNDATION_TRY(visible, copyVisibleChildrenValue(element));
  if (visible) {
    if (all.empty()) return MacOSComputerChildSelection{{}, !visible->empty()};
    auto indexed = indexVisibleChildren(*visible, all);
    if (indexed.size() == visible->size()) return MacOSComputerChildSelection{std::move(indexed), false};
  }
  MacOSComputerChildSelection selection;
  for (std::size_t i = 0; i < all.size(); ++i) {
    selection.children.push_back({static_cast<std::int64_t>(i), all[i], Evidence::filteredChildren});
  }
  return selection;
}

InspectResult<MacOSComputerChildSelection> MacOSComputerAccessibilityReader::copyVisibleChildren(
    const AccessibilityElement& element) const {
  FOUNDATION_TRY(ranged, readChildrenInRanges(element));
  if (ranged) return std::move(*ranged);
  FOUNDATION_TRY(batch, MacOSComputerAccessibilityBatch::readValues(
                            element, Attribute::inspectChildren,
                            {{kChildListNames[0], Attribute::children, false, false},
                             {kChildListNames[1], Attribute::visibleRows, true, false},
                             {kChildListNames[2], Attribute::visibleChildren, true, false}},
                            *this));
  FOUNDATION_TRY(children, batch.elementsValue(Attribute::children));
  FOUNDATION_TRY(visible, batch.elementsValue(Attribute::visibleRows));
  if (!visible) {
    FOUNDATION_TRY(visibleChildren, batch.elementsValue(Attribute::visibleChildren));
    visible = std::move(visibleChildren);
  }
  auto selection = classifyChildren(children.value_or(std::vector<AccessibilityElement>{}),
                                    visible.value_or(std::vector<AccessibilityElement>{}));
  if (selection.incomplete || (observationDiagnostics && observationDiagnostics->isChildrenUnavailable(element))) {
    return emptyIncomplete();
  }
  return selection;
}

InspectResult<std::vector<AccessibilityElement>> MacOSComputerAccessibilityReader::copyChildrenValue(
    const AccessibilityElement& element) const {
  FOUNDATION_TRY(value, copyAttributeValue(element, "AXChildren", Attribute::children, false));
  if (!value) return std::vector<AccessibilityElement>{};
  if (auto elements = value->elementArray()) return std::move(*elements);
  if (!recordUnavailable(element, Attribute::children)) return std::unexpected(valueInvalid(Attribute::children));
  return std::vector<AccessibilityElement>{};
}

InspectResult<std::optional<std::vector<AccessibilityElement>>> MacOSComputerAccessibilityReader::copyVisibleChildrenValue(
    const AccessibilityElement& element) const {
  for (const auto& [name, attribute] :
       {std::pair{"AXVisibleRows", Attribute::visibleRows}, std::pair{"AXVisibleChildren", Attribute::visibleChildren}}) {
    FOUNDATION_TRY(value, copyAttributeValue(element, name, attribute, true));
    if (!value) continue;
    if (auto elements = value->elementArray()) return elements;
    if (!recordUnavailable(element, attribute)) return std::unexpected(valueInvalid(attribute));
  }
  return std::nullopt;
}

InspectResult<std::optional<MacOSComputerChildSelection>> MacOSComputerAccessibilityReader::readChildrenInRanges(
    const AccessibilityElement& element, VisibleList visibleList) const {
  if (!observationDiagnostics) return std::nullopt;
  COMPUTER_INSPECT_CHECK(checkCancellationAndDeadline());
  // A list already read (ahead, or by the other variant) tells its size without asking again.
  std::int64_t count = 0;
  if (const auto listed = cachedChildrenList(*observationDiagnostics, element)) {
    count = static_cast<std::int64_t>(listed->size());
  } else {
    const auto counted = client->getAttributeValueCount(element, kChildrenName);
    COMPUTER_INSPECT_CHECK(checkCancellationAndDeadline());
    if (!counted) return std::nullopt;
    count = *counted;
  }
  if (count == 0) return MacOSComputerChildSelection{};
  if (count <= kChildChunk) return std::nullopt;
  if (visibleList == VisibleList::preferred) {
    FOUNDATION_TRY(visible, copyVisibleChildrenValue(element));
    if (visible && !visible->empty()) {
      FOUNDATION_TRY(indexed, indexVisibleChildrenInRanges(*visible, element, count));
      if (indexed) return indexed;
    }
  }
  const auto limit = std::min(count, kListedChildLimit);
  MacOSComputerChildSelection selection;
  for (std::int64_t offset = 0; offset < limit;) {
    const auto size = std::min(kChildChunk, limit - offset);
    FOUNDATION_TRY(chunk, readChunk(*this, element, offset, size, count));
    if (refusesRangedReads(chunk, offset)) return std::nullopt;
    if (!chunk) return endedByFailedChunk(*observationDiagnostics, element, std::move(selection));
    for (std::int64_t i = 0; i < size; ++i) {
      selection.children.push_back({offset + i, (*chunk)[static_cast<std::size_t>(i)], Evidence::filteredChildren});
    }
    offset += size;
  }
  if (count > kListedChildLimit) {
    observationDiagnostics->markTraversalLimited();
    selection.incomplete = true;
  }
  return selection;
}

InspectResult<std::optional<MacOSComputerChildSelection>> MacOSComputerAccessibilityReader::indexVisibleChildrenInRanges(
    const std::vector<AccessibilityElement>& visible, const AccessibilityElement& element, std::int64_t count) const {
  const auto matched = std::min<std::int64_t>(kMatchedVisibleLimit, static_cast<std::int64_t>(visible.size()));
  std::list<AccessibilityElement> pending(visible.begin(), visible.begin() + matched);
  MacOSComputerChildSelection found;
  const auto bound = std::min(count, kScannedChildLimit);
  for (std::int64_t offset = 0; !pending.empty() && offset < bound;) {
    const auto size = std::min(kChildChunk, bound - offset);
    FOUNDATION_TRY(chunk, readChunk(*this, element, offset, size, count));
    if (refusesRangedReads(chunk, offset)) return std::nullopt;
    if (!chunk) return endedByFailedChunk(*observationDiagnostics, element, std::move(found));
    for (std::int64_t i = 0; i < size; ++i) {
      const auto& child = (*chunk)[static_cast<std::size_t>(i)];
      const auto match = std::ranges::find(pending, child);
      if (match == pending.end()) continue;
      pending.erase(match);
      found.children.push_back({offset + i, child, Evidence::visibleChildren});
    }
    offset += size;
  }
  if (found.children.empty() && !pending.empty()) return std::nullopt;
  if (!pending.empty() || static_cast<std::int64_t>(visible.size()) > kMatchedVisibleLimit) {
    observationDiagnostics->markTraversalLimited();
  }
  found.incomplete = static_cast<std::int64_t>(found.children.size()) != count;
  return found;
}

}  // namespace wayfern
