#include "app/computer_use/element_model/macos_computer_semantic_candidate.hpp"

#include <algorithm>
#include <cmath>

#include "app/computer_use/element_model/element_roles.hpp"
#include "app/computer_use/element_model/element_text.hpp"

namespace wayfern {
namespace {

constexpr double kClipTolerance = 2.0;
constexpr double kLayoutRegionShare = 0.3;
constexpr double kSmallerChildShare = 0.55;

using Candidates = std::vector<MacOSComputerElementCandidate>;
using PreservedIDs = std::set<std::string, std::less<>>;

bool validIndex(std::int64_t index, const Candidates& candidates) {
  return index >= 0 && static_cast<std::size_t>(index) < candidates.size();
}

const MacOSComputerElementCandidate& at(const Candidates& candidates, std::int64_t index) {
  return candidates[static_cast<std::size_t>(index)];
}

bool hasOwnText(const MacOSComputerElementFacts& facts) {
  for (const auto* text : {&facts.title, &facts.description, &facts.help}) {
    if (*text && !collapsedWhiteSpace(**text).empty()) return true;
  }
  return false;
}

// A layout region worth its bounds: not the clip itself, a large share of the window, and more than one
// child clearly smaller than it.
bool layoutRegionBounds(const MacOSComputerElementCandidate& element, const Candidates& candidates,
                        const std::optional<platform::DesktopRect>& clip, const platform::DesktopRect& window) {
  if (!element.visibleFrame) return false;
  const platform::DesktopRect& region = *element.visibleFrame;
  if (matchesClip(region, clip)) return false;
  if (region.width < kLayoutRegionShare * window.width && region.height < kLayoutRegionShare * window.height) return false;
  std::size_t smaller = 0;
  for (const std::int64_t childIndex : element.childIndices) {
    if (!validIndex(childIndex, candidates)) continue;
    const auto& frame = at(candidates, childIndex).visibleFrame;
    if (frame && (frame->width <= kSmallerChildShare * region.width || frame->height <= kSmallerChildShare * region.height)) {
      ++smaller;
    }
  }
  return smaller > 1;
}

bool sameActionSet(std::vector<std::string> a, std::vector<std::string> b) {
  std::sort(a.begin(), a.end());
  a.erase(std::unique(a.begin(), a.end()), a.end());
  std::sort(b.begin(), b.end());
  b.erase(std::unique(b.begin(), b.end()), b.end());
  return a == b;
}

void foldInto(std::vector<MacOSComputerSemanticCandidate>& out, std::int64_t index, const Candidates& candidates,
              const std::optional<platform::DesktopRect>& clip, const PreservedIDs& preservedIDs,
              const platform::DesktopRect& window) {
  const MacOSComputerElementCandidate& element = at(candidates, index);
  const MacOSComputerElementFacts& facts = element.facts;
  const bool preserved = !preservedIDs.empty() && preservedIDs.contains(element.id);
  const bool structural = !preserved && isGroupOrDialog(facts.role, facts.subrole);
  const bool bounds = structural ? layoutRegionBounds(element, candidates, clip, window)
                                 : facts.role == "AXScrollArea" || facts.role == "AXWebArea" || !facts.scrollAxes.empty();
  const bool meaningful = hasMeaningfulAction(facts);
  if (structural && element.childIndices.empty() && !element.childrenTruncated && !meaningful && !hasOwnText(facts) &&
      !isToolbarTabGroupSheetOrDialog(facts) && !bounds) {
    return;
  }
  const bool clipsChildren = isGroupOrDialog(facts.role, facts.subrole) || isScrollContainerRole(facts.role);
  const std::optional<platform::DesktopRect>& childClip =
      clipsChildren && element.visibleFrame ? element.visibleFrame : clip;
  std::vector<MacOSComputerSemanticCandidate> children;
  for (const std::int64_t childIndex : element.childIndices) {
    if (validIndex(childIndex, candidates) && childIndex > index) {
      foldInto(children, childIndex, candidates, childClip, preservedIDs, window);
    }
  }
  if (!preserved && facts.role == "AXGroup" && !element.childrenTruncated) {
    if (!meaningful && element.searchableText().empty() && children.empty() && !bounds) return;
    if (children.size() == 1) {
      const MacOSComputerElementCandidate& child = children.front().source;
      if (!hasOwnText(facts) && !hasAttribute(facts, "AXValue") && sameActionSet(facts.actionNames, child.facts.actionNames) &&
          element.visibleFrame && child.visibleFrame && *element.visibleFrame == *child.visibleFrame) {
        out.push_back(std::move(children.front()));
        return;
      }
    }
  }
  out.push_back({index, element, bounds, std::move(children)});
}

}  // namespace

MacOSComputerSemanticChildren::MacOSComputerSemanticChildren(std::vector<MacOSComputerSemanticCandidate> nodes) {
  if (!nodes.empty()) nodes_ = std::make_shared<const std::vector<MacOSComputerSemanticCandidate>>(std::move(nodes));
}

const std::vector<MacOSComputerSemanticCandidate>& MacOSComputerSemanticChildren::nodes() const {
  static const std::vector<MacOSComputerSemanticCandidate> none;
  return nodes_ ? *nodes_ : none;
}

bool operator==(const MacOSComputerSemanticChildren& a, const MacOSComputerSemanticChildren& b) {
  return a.nodes_ == b.nodes_ || a.nodes() == b.nodes();
}

struct MacOSComputerSemanticAncestors::Link {
  std::shared_ptr<const Link> above;
  MacOSComputerSemanticCandidate node;  // without its children
  std::size_t depth = 1;                // the number of links up to the topmost, this one included
};

MacOSComputerSemanticAncestors::MacOSComputerSemanticAncestors(const std::vector<MacOSComputerSemanticCandidate>& topmostFirst) {
  for (const auto& node : topmostFirst) *this = below(node);
}

MacOSComputerSemanticAncestors MacOSComputerSemanticAncestors::below(const MacOSComputerSemanticCandidate& node) const {
  MacOSComputerSemanticAncestors longer;
  longer.innermost_ = std::make_shared<const Link>(
      Link{innermost_, {node.sourceIndex, node.source, node.includesBounds, {}}, size() + 1});
  return longer;
}

std::size_t MacOSComputerSemanticAncestors::size() const { return innermost_ ? innermost_->depth : 0; }

const MacOSComputerSemanticCandidate& MacOSComputerSemanticAncestors::operator[](std::size_t index) const {
  const Link* link = innermost_.get();
  for (std::size_t steps = size() - 1 - index; steps > 0; --steps) link = link->above.get();
  return link->node;
}

std::vector<const MacOSComputerSemanticCandidate*> MacOSComputerSemanticAncestors::innermost(std::size_t count) const {
  std::vector<const MacOSComputerSemanticCandidate*> nodes;
  for (const Link* link = innermost_.get(); link && nodes.size() < count; link = link->above.get()) {
    nodes.push_back(&link->node);
  }
  std::reverse(nodes.begin(), nodes.end());
  return nodes;
}

bool operator==(const MacOSComputerSemanticAncestors& a, const MacOSComputerSemanticAncestors& b) {
  if (a.size() != b.size()) return false;
  const auto* left = a.innermost_.get();
  const auto* right = b.innermost_.get();
  for (; left != right; left = left->above.get(), right = right->above.get()) {
    if (left->node != right->node) return false;
  }
  return true;
}

bool matchesClip(const platform::DesktopRect& rectangle, const std::optional<platform::DesktopRect>& clip) {
  if (!clip) return false;
  return std::abs(rectangle.x - clip->x) <= kClipTolerance && std::abs(rectangle.y - clip->y) <= kClipTolerance &&
         std::abs(rectangle.width - clip->width) <= kClipTolerance &&
         std::abs(rectangle.height - clip->height) <= kClipTolerance;
}

std::vector<MacOSComputerSemanticCandidate> buildTree(const std::vector<std::int64_t>& indices, const Candidates& candidates,
                                                      const std::optional<platform::DesktopRect>& clip,
                                                      const PreservedIDs& preservedIDs,
                                                      const platform::DesktopRect& windowFrame) {
  std::vector<MacOSComputerSemanticCandidate> forest;
  for (const std::int64_t index : indices) {
    if (validIndex(index, candidates)) foldInto(forest, index, candidates, clip, preservedIDs, windowFrame);
  }
  return forest;
}

MacOSComputerSemanticCandidate sourceTree(std::int64_t index, const Candidates& candidates) {
  const MacOSComputerElementCandidate& element = at(candidates, index);
  std::vector<MacOSComputerSemanticCandidate> children;
  children.reserve(element.childIndices.size());
  for (const std::int64_t childIndex : element.childIndices) {
    if (validIndex(childIndex, candidates) && childIndex > index) children.push_back(sourceTree(childIndex, candidates));
  }
  return {index, element, element.exposesBounds, std::move(children)};
}

void collectPaths(const MacOSComputerSemanticCandidate& node, const MacOSComputerSemanticAncestors& ancestors,
                  MacOSComputerSemanticPaths& paths) {
  paths.insert_or_assign(node.source.id, MacOSComputerSemanticPath{node, ancestors});
  if (node.children.empty()) return;
  const MacOSComputerSemanticAncestors below = ancestors.below(node);
  for (const auto& child : node.children) collectPaths(child, below, paths);
}

MacOSComputerSemanticPaths flattenTrees(const Candidates& candidates, const std::vector<std::int64_t>& rootIndices) {
  MacOSComputerSemanticPaths paths;
  for (const std::int64_t index : rootIndices) {
    if (validIndex(index, candidates)) collectPaths(sourceTree(index, candidates), {}, paths);
  }
  return paths;
}

MacOSComputerSemanticPaths pathsByID(const std::vector<MacOSComputerSemanticCandidate>& forest) {
  MacOSComputerSemanticPaths paths;
  for (const auto& node : forest) collectPaths(node, {}, paths);
  return paths;
}

}  // namespace wayfern
