#include "app/computer_use/search/search_result_projector.hpp"

#include <charconv>
#include <cmath>
#include <set>

#include "app/computer_use/element_model/element_digests.hpp"
#include "app/computer_use/element_model/element_text.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

using Projector = MacOSComputerSearchResultProjector;

ComputerSearchVisibility searchVisibilityOf(MacOSComputerElementVisibility visibility) {
  switch (visibility) {
    case MacOSComputerElementVisibility::visible: return ComputerSearchVisibility::visible;
    case MacOSComputerElementVisibility::offscreen: return ComputerSearchVisibility::offscreen;
    case MacOSComputerElementVisibility::unknown: return ComputerSearchVisibility::unknown;
  }
  return ComputerSearchVisibility::unknown;
}

// A whole number keeps its ".0", as the shortest decimal form of a double reads.
void appendFingerprintNumber(std::string& out, double value) {
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::trunc(value));
  const std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
  out += text;
  if (text.find_first_of(".en") == std::string_view::npos) out += ".0";
}

struct ProjectionFrame {
  const MacOSComputerSemanticCandidate* candidate = nullptr;
  ComputerSearchElement fields;
  std::size_t nextChildIndex = 0;
};

ComputerSearchElement projectedFields(const MacOSComputerSemanticCandidate& node,
                                      const std::map<std::string, ComputerSearchMatchKind, std::less<>>& matches,
                                      const MacOSComputerVisibleTree& tree, std::int64_t& budget) {
  const auto& source = node.source;
  ComputerSearchElement element;
  element.id = source.id;
  const auto match = matches.find(source.id);
  if (match != matches.end()) element.matchKind = match->second;
  const auto description = source.description({}, budget);
  element.description = description.line;
  element.detailsTruncated = description.truncated;
  const auto& facts = source.facts;
  if (facts.selectedText || facts.selectedTextRange || facts.selectedTextRanges) {
    const auto text = budgetedText(facts.selectedText, Projector::kSelectedTextLimit, budget);
    element.textSelection =
        ComputerAccessibilityTextSelection{text.text, text.truncated, facts.selectedTextRange, facts.selectedTextRanges};
  }
  if (source.exposesBounds) {
    if (element.matchKind) {
      element.bounds = searchWindowLocalBounds(source.frame, tree.windowFrame);
    } else if (node.includesBounds) {
      element.bounds = searchWindowLocalBounds(source.visibleFrame, tree.windowFrame);
    }
  }
  element.signature = elementSignature(tree.windowID, source.id, facts);
  if (element.matchKind) element.visibility = searchVisibilityOf(source.visibility);
  return element;
}

// Depth first over an explicit stack: deep trees cannot exhaust the call stack.
std::vector<ComputerSearchElement> projectedForest(const std::vector<MacOSComputerSemanticCandidate>& roots,
                                                   const std::set<std::string, std::less<>>& included,
                                                   const std::map<std::string, ComputerSearchMatchKind, std::less<>>& matches,
                                                   const MacOSComputerVisibleTree& tree, std::int64_t& budget) {
  std::vector<ComputerSearchElement> projected;
  std::vector<ProjectionFrame> stack;
  for (const auto& root : roots) {
    if (!included.contains(root.source.id)) continue;
    stack.push_back({&root, projectedFields(root, matches, tree, budget), 0});
    while (!stack.empty()) {
      auto& top = stack.back();
      const auto& children = top.candidate->children;
      if (top.nextChildIndex < children.size()) {
        const auto& child = children[top.nextChildIndex++];
        if (included.contains(child.source.id)) stack.push_back({&child, projectedFields(child, matches, tree, budget), 0});
        continue;
      }
      auto finished = std::move(top.fields);
      stack.pop_back();
      (stack.empty() ? projected : stack.back().fields.children).push_back(std::move(finished));
    }
  }
  return projected;
}

}  // namespace

std::optional<ComputerWindowLocalBounds> searchWindowLocalBounds(const std::optional<platform::DesktopRect>& rectangle,
                                                                 const platform::DesktopRect& windowFrame) {
  if (!rectangle) return std::nullopt;
  const auto& r = *rectangle;
  if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) || !std::isfinite(r.height) ||
      r.width <= 0 || r.height <= 0) {
    return std::nullopt;
  }
  return ComputerWindowLocalBounds{r.x - windowFrame.x, r.y - windowFrame.y, r.width, r.height};
}

std::vector<ComputerSearchQueryResult> MacOSComputerSearchResultProjector::projectQueries(
    const std::vector<ComputerSearchQuery>& queries, const MacOSComputerSearchMatchSets& matches,
    const MacOSComputerSearchTreeRead& read, bool includeUnmatched) {
  const auto& tree = read.tree;
  std::int64_t budget = kProjectionBudget;
  const MacOSComputerSearchMatchSet none;
  std::vector<ComputerSearchQueryResult> results;
  for (std::size_t index = 0; index < queries.size(); ++index) {
    const auto found = matches.find(static_cast<std::int64_t>(index));
    const auto& set = found == matches.end() ? none : found->second;
    const auto& matched = set.matchKindsByElementID;
    if (matched.empty() && !includeUnmatched) continue;
    ComputerSearchQueryResult result;
    result.queryIndex = static_cast<std::int64_t>(index);
    result.queryText = queries[index].text;
    result.notFound = matched.empty();
    result.truncated = set.truncated || tree.truncated;
    if (!matched.empty()) {
      std::set<std::string, std::less<>> preserved;
      for (const auto& [id, kind] : matched) preserved.insert(id);
      const auto forest = buildTree(tree.rootCandidateIndices, tree.candidates, std::nullopt, preserved, tree.windowFrame);
      const auto paths = pathsByID(forest);
      std::set<std::string, std::less<>> included;
      for (const auto& [id, kind] : matched) {
        const auto path = paths.find(id);
        if (path == paths.end()) continue;
        included.insert(id);
        for (std::size_t level = 0; level < path->second.ancestors.size(); ++level) {
          included.insert(path->second.ancestors[level].source.id);
        }
      }
      result.elements = projectedForest(forest, included, matched, tree, budget);
    }
    results.push_back(std::move(result));
  }
  return results;
}

std::vector<ComputerSearchScrollRegion> MacOSComputerSearchResultProjector::scrollRegions(const MacOSComputerVisibleTree& tree) {
  std::int64_t budget = kRegionBudget;
  std::vector<ComputerSearchScrollRegion> regions;
  for (const auto& candidate : tree.candidates) {
    if (!isScrollContainerRole(candidate.facts.role) || candidate.visibility != MacOSComputerElementVisibility::visible ||
        !candidate.exposesBounds || !candidate.visibleFrame) {
      continue;
    }
    ComputerSearchScrollRegion region;
    region.id = candidate.id;
    region.signature = elementSignature(tree.windowID, candidate.id, candidate.facts);
    const auto description = candidate.description({}, budget);
    region.description = description.line;
    region.detailsTruncated = description.truncated;
    region.axes = candidate.facts.scrollAxes;
    region.bounds = searchWindowLocalBounds(candidate.visibleFrame, tree.windowFrame);
    regions.push_back(std::move(region));
  }
  return regions;
}

std::string MacOSComputerSearchResultProjector::fingerprintLine(const MacOSComputerElementCandidate& candidate) {
  std::string line = candidate.facts.role;
  line += '|';
  line += foundation::text::prefixOfGraphemes(candidate.searchableText(), kFingerprintTextPrefix);
  line += '|';
  if (!candidate.visibleFrame) {
    line += '-';
    return line;
  }
  const auto& frame = *candidate.visibleFrame;
  appendFingerprintNumber(line, frame.x);
  line += ',';
  appendFingerprintNumber(line, frame.y);
  line += ',';
  appendFingerprintNumber(line, frame.width);
  line += ',';
  appendFingerprintNumber(line, frame.height);
  return line;
}

std::string MacOSComputerSearchResultProjector::fingerprint(const MacOSComputerVisibleTree& tree) {
  std::string text;
  bool first = true;
  for (const auto& candidate : tree.candidates) {
    if (candidate.visibility != MacOSComputerElementVisibility::visible) continue;
    if (!first) text += '\n';
    first = false;
    text += fingerprintLine(candidate);
  }
  return text;
}

}  // namespace wayfern
