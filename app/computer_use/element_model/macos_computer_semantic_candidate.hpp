#pragma once
// The candidate tree of a walk folded to the elements that carry meaning (layout groups without text
// dissolve, wrappers give way to their one child), and each element's semantic path: its node with the
// nodes above it. Pure functions over values.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/computer_use/element_model/macos_computer_element_candidate.hpp"

namespace wayfern {

struct MacOSComputerSemanticCandidate {
  std::int64_t sourceIndex = 0;
  MacOSComputerElementCandidate source;
  bool includesBounds = false;  // renderings show this node's bounds
  std::vector<MacOSComputerSemanticCandidate> children;
  friend bool operator==(const MacOSComputerSemanticCandidate&, const MacOSComputerSemanticCandidate&) = default;
};

struct MacOSComputerSemanticPath {
  MacOSComputerSemanticCandidate target;                  // with its whole subtree
  // Topmost root first; empty for a root. Ancestors are the nodes without their children: a path of
  // every element of a deep tree would otherwise copy the tree once per level.
  std::vector<MacOSComputerSemanticCandidate> ancestors;
  friend bool operator==(const MacOSComputerSemanticPath&, const MacOSComputerSemanticPath&) = default;
};

using MacOSComputerSemanticPaths = std::map<std::string, MacOSComputerSemanticPath, std::less<>>;

// Indices outside the list, and child indices not above their parent's (which no walk makes and which
// could loop), are skipped.
std::vector<MacOSComputerSemanticCandidate> buildTree(const std::vector<std::int64_t>& indices,
                                                      const std::vector<MacOSComputerElementCandidate>& candidates,
                                                      const std::optional<platform::DesktopRect>& clip,
                                                      const std::set<std::string, std::less<>>& preservedIDs,
                                                      const platform::DesktopRect& windowFrame);

// The unfolded node of one candidate; its bounds flag is the candidate's `exposesBounds`.
MacOSComputerSemanticCandidate sourceTree(std::int64_t index, const std::vector<MacOSComputerElementCandidate>& candidates);

// Depth first, a node before its children; a later node with the same id replaces an earlier one.
void collectPaths(const MacOSComputerSemanticCandidate& node, const std::vector<MacOSComputerSemanticCandidate>& ancestors,
                  MacOSComputerSemanticPaths& paths);

// Paths over the unfolded candidate tree.
MacOSComputerSemanticPaths flattenTrees(const std::vector<MacOSComputerElementCandidate>& candidates,
                                        const std::vector<std::int64_t>& rootIndices);
// Paths over a folded forest.
MacOSComputerSemanticPaths pathsByID(const std::vector<MacOSComputerSemanticCandidate>& forest);

// Origin and size each within 2 points of the clip's; false without a clip.
bool matchesClip(const platform::DesktopRect& rectangle, const std::optional<platform::DesktopRect>& clip);

}  // namespace wayfern
