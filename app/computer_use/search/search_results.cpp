#include "app/computer_use/search/search_results.hpp"

#include <algorithm>

#include "app/computer_use/element_model/element_digests.hpp"
#include "app/computer_use/inspect/inspect_rendering.hpp"

namespace wayfern {
namespace {

void collectSearchElementIDs(const std::vector<ComputerSearchElement>& elements, std::set<std::string, std::less<>>& ids) {
  for (const auto& element : elements) {
    if (element.id) ids.insert(*element.id);
    collectSearchElementIDs(element.children, ids);
  }
}

ComputerInspectFailure invalidScope(std::uint32_t windowID, std::string_view elementID) {
  ComputerInspectFailure failure(ComputerInspectFailure::Case::scrollScopeInvalid, windowID);
  failure.elementID = std::string(elementID);
  return failure;
}

ComputerScrollAxis searchAxisOf(ComputerSearchDirection direction) {
  return direction == ComputerSearchDirection::up || direction == ComputerSearchDirection::down
             ? ComputerScrollAxis::vertical
             : ComputerScrollAxis::horizontal;
}

}  // namespace

InspectResult<void> validateSearchScope(std::string_view scopeElementID, const MacOSComputerSearchTreeRead& read,
                                        std::uint32_t windowID) {
  const bool found = std::ranges::any_of(read.tree.candidates, [&](const MacOSComputerElementCandidate& candidate) {
    return candidate.id == scopeElementID && isScrollContainerRole(candidate.facts.role);
  });
  if (!found) return std::unexpected(invalidScope(windowID, scopeElementID));
  return {};
}

std::vector<ComputerSearchScrollRegion> scrollRegionsWithID(std::string_view elementID, const MacOSComputerSearchTreeRead& read) {
  auto regions = MacOSComputerSearchResultProjector::scrollRegions(read.tree);
  std::erase_if(regions, [&](const ComputerSearchScrollRegion& region) { return region.id != elementID; });
  return regions;
}

ComputerElementReferenceDescriptors searchReferenceDescriptors(const MacOSComputerSearchTreeRead& read,
                                                               const std::set<std::string, std::less<>>& elementIDs) {
  ComputerElementReferenceDescriptors descriptors;
  if (elementIDs.empty()) return descriptors;
  const auto paths = flattenTrees(read.tree.candidates, read.tree.rootCandidateIndices);
  for (const auto& id : elementIDs) {
    const auto path = paths.find(id);
    if (path == paths.end()) continue;
    if (auto descriptor = referenceDescriptor(path->second, read.tree.windowID, read.tree.processID)) {
      descriptors.emplace(id, std::move(*descriptor));
    }
  }
  return descriptors;
}

std::set<std::string, std::less<>> searchResultElementIDs(const std::vector<ComputerSearchQueryResult>& queries) {
  std::set<std::string, std::less<>> ids;
  for (const auto& query : queries) collectSearchElementIDs(query.elements, ids);
  return ids;
}

ComputerSearchResult MacOSComputerSearchResults::base(ComputerSearchStatus status) const {
  ComputerSearchResult result;
  result.windowID = request.windowID;
  result.status = status;
  result.coverageStopReason = read.tree.coverageStopReason;
  result.relatedWindowIDs = read.tree.relatedWindowIDs;
  return result;
}

ComputerSearchResult MacOSComputerSearchResults::matched(std::optional<ComputerSearchScrollProgress> scroll) const {
  auto result = base(ComputerSearchStatus::matched);
  const auto matches = matchSearchQueries(request.queries, read.tree.candidates);
  result.queries = MacOSComputerSearchResultProjector::projectQueries(request.queries, matches, read, false);
  result.scroll = std::move(scroll);
  result.truncated = read.tree.truncated;
  result.referenceDescriptors = searchReferenceDescriptors(read, searchResultElementIDs(result.queries));
  return result;
}

ComputerSearchResult MacOSComputerSearchResults::notFound(std::optional<ComputerSearchScrollProgress> scroll) const {
  auto result = base(ComputerSearchStatus::notFound);
  auto regions = MacOSComputerSearchResultProjector::scrollRegions(read.tree);
  std::optional<std::string> scope;
  if (scroll) {
    scope = scroll->scopeElementID;
  } else if (request.scopeElementID) {
    scope = request.scopeElementID->rawValue();
  }
  if (scope) std::erase_if(regions, [&](const ComputerSearchScrollRegion& region) { return region.id != *scope; });
  const auto matches = matchSearchQueries(request.queries, read.tree.candidates);
  result.queries = MacOSComputerSearchResultProjector::projectQueries(request.queries, matches, read, true);
  auto ids = searchResultElementIDs(result.queries);
  for (const auto& region : regions) ids.insert(region.id);
  result.referenceDescriptors = searchReferenceDescriptors(read, ids);
  result.scrollRegions = std::move(regions);
  result.scroll = std::move(scroll);
  result.truncated = read.tree.truncated;
  return result;
}

ComputerSearchResult MacOSComputerSearchResults::decisionRequired(ComputerSearchDecision decision,
                                                                  std::vector<ComputerSearchScrollRegion> regions,
                                                                  bool& elementsTruncated) const {
  const auto& tree = read.tree;
  auto result = base(ComputerSearchStatus::decisionRequired);
  result.decision = decision;
  const auto trees = buildTree(tree.rootCandidateIndices, tree.candidates, std::nullopt, {}, tree.windowFrame);
  const auto paths = flattenTrees(tree.candidates, tree.rootCandidateIndices);
  ComputerInspectRenderBudget budget;
  result.elements = renderInspectElements(trees, tree.windowID, tree.processID, paths, result.referenceDescriptors, budget,
                                          tree.windowFrame);
  elementsTruncated = budget.truncated;
  std::set<std::string, std::less<>> regionIDs;
  for (const auto& region : regions) regionIDs.insert(region.id);
  // An entry of the window's elements stays when a region has the same id.
  for (auto& [id, descriptor] : searchReferenceDescriptors(read, regionIDs)) {
    result.referenceDescriptors.emplace(id, std::move(descriptor));
  }
  result.scrollRegions = std::move(regions);
  return result;
}

ComputerSearchResult MacOSComputerSearchResults::scopeRequired() const {
  bool elementsTruncated = false;
  auto result = decisionRequired(ComputerSearchDecision::scrollScopeRequired,
                                 MacOSComputerSearchResultProjector::scrollRegions(read.tree), elementsTruncated);
  result.truncated = elementsTruncated || read.tree.truncated;
  return result;
}

ComputerSearchResult MacOSComputerSearchResults::coverageIncomplete(std::vector<ComputerSearchScrollRegion> regions,
                                                                    std::optional<ComputerSearchScrollProgress> scroll) const {
  bool elementsTruncated = false;
  auto result = decisionRequired(ComputerSearchDecision::accessibilityCoverageIncomplete, std::move(regions), elementsTruncated);
  result.scroll = std::move(scroll);
  result.truncated = true;
  return result;
}

ComputerSearchResult MacOSComputerSearchResults::unverifiedScroll(std::string_view scopeElementID,
                                                                  ComputerSearchScrollProgress scroll) const {
  bool elementsTruncated = false;
  auto result = decisionRequired(ComputerSearchDecision::scrollOutcomeUnknown, scrollRegionsWithID(scopeElementID, read),
                                 elementsTruncated);
  result.scroll = std::move(scroll);
  result.truncated = elementsTruncated;
  return result;
}

InspectResult<MacOSComputerSearchScopeSelection> MacOSComputerSearchResults::selectScrollScope(
    const std::vector<ComputerSearchScrollRegion>& regions) const {
  if (request.scopeElementID) return MacOSComputerSearchScopeSelection(*request.scopeElementID);
  const auto axis = searchAxisOf(request.direction);
  std::vector<const ComputerSearchScrollRegion*> along;
  std::vector<const ComputerSearchScrollRegion*> withoutAxes;
  for (const auto& region : regions) {
    if (std::ranges::find(region.axes, axis) != region.axes.end()) along.push_back(&region);
    if (region.axes.empty()) withoutAxes.push_back(&region);
  }
  const ComputerSearchScrollRegion* chosen = nullptr;
  if (along.size() == 1) {
    chosen = along.front();
  } else if (along.empty() && withoutAxes.size() == 1) {
    chosen = withoutAxes.front();
  }
  if (chosen) {
    auto id = ComputerAccessibilityElementID::parse(chosen->id);
    if (!id) return std::unexpected(invalidScope(request.windowID, chosen->id));
    return MacOSComputerSearchScopeSelection(std::move(*id));
  }
  if (!regions.empty()) return MacOSComputerSearchScopeSelection(scopeRequired());
  if (read.tree.truncated) return MacOSComputerSearchScopeSelection(coverageIncomplete({}, std::nullopt));
  return MacOSComputerSearchScopeSelection(notFound(std::nullopt));
}

}  // namespace wayfern
