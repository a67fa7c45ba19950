#pragma once
// The candidate tree of a walk folded to the elements that carry meaning (layout groups without text
// dissolve, wrappers give way to their one child), and each element's semantic path: its node with the
// nodes above it. Pure functions over values.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/computer_use/element_model/macos_computer_element_candidate.hpp"

namespace wayfern {

struct MacOSComputerSemanticCandidate;

// A node's children, shared by the copies of the node: every path keeps its target's whole subtree, and
// paths that each owned a copy would copy a deep tree once per level.
class MacOSComputerSemanticChildren {
 public:
  MacOSComputerSemanticChildren() = default;
  MacOSComputerSemanticChildren(std::vector<MacOSComputerSemanticCandidate> nodes);  // NOLINT(google-explicit-constructor)

  const std::vector<MacOSComputerSemanticCandidate>& nodes() const;
  operator const std::vector<MacOSComputerSemanticCandidate>&() const { return nodes(); }  // NOLINT(google-explicit-constructor)
  bool empty() const { return nodes().empty(); }
  std::size_t size() const { return nodes().size(); }
  const MacOSComputerSemanticCandidate& front() const { return nodes().front(); }
  const MacOSComputerSemanticCandidate& operator[](std::size_t index) const { return nodes()[index]; }
  auto begin() const { return nodes().begin(); }
  auto end() const { return nodes().end(); }

  friend bool operator==(const MacOSComputerSemanticChildren& a, const MacOSComputerSemanticChildren& b);

 private:
  std::shared_ptr<const std::vector<MacOSComputerSemanticCandidate>> nodes_;  // null when there are none
};

struct MacOSComputerSemanticCandidate {
  std::int64_t sourceIndex = 0;
  MacOSComputerElementCandidate source;
  bool includesBounds = false;  // renderings show this node's bounds
  MacOSComputerSemanticChildren children;
  friend bool operator==(const MacOSComputerSemanticCandidate&, const MacOSComputerSemanticCandidate&) = default;
};

// The nodes above a path's target, topmost first, each without its children. The paths of one tree share
// the links of their common ancestors, so a path per element costs one link, not one node per level.
class MacOSComputerSemanticAncestors {
 public:
  MacOSComputerSemanticAncestors() = default;
  MacOSComputerSemanticAncestors(const std::vector<MacOSComputerSemanticCandidate>& topmostFirst);  // NOLINT(google-explicit-constructor)

  // These with `node`, its children left out, as the innermost.
  MacOSComputerSemanticAncestors below(const MacOSComputerSemanticCandidate& node) const;

  std::size_t size() const;
  bool empty() const { return innermost_ == nullptr; }
  // Counted from the topmost; found by walking up from the innermost, so the near ones are the cheap ones.
  const MacOSComputerSemanticCandidate& operator[](std::size_t index) const;
  const MacOSComputerSemanticCandidate& front() const { return (*this)[0]; }
  // At most `count` of the innermost, outermost of them first.
  std::vector<const MacOSComputerSemanticCandidate*> innermost(std::size_t count) const;

  friend bool operator==(const MacOSComputerSemanticAncestors& a, const MacOSComputerSemanticAncestors& b);

 private:
  struct Link;
  std::shared_ptr<const Link> innermost_;
};

struct MacOSComputerSemanticPath {
  MacOSComputerSemanticCandidate target;  // with its whole subtree
  MacOSComputerSemanticAncestors ancestors;  // empty for a root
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
void collectPaths(const MacOSComputerSemanticCandidate& node, const MacOSComputerSemanticAncestors& ancestors,
                  MacOSComputerSemanticPaths& paths);

// Paths over the unfolded candidate tree.
MacOSComputerSemanticPaths flattenTrees(const std::vector<MacOSComputerElementCandidate>& candidates,
                                        const std::vector<std::int64_t>& rootIndices);
// Paths over a folded forest.
MacOSComputerSemanticPaths pathsByID(const std::vector<MacOSComputerSemanticCandidate>& forest);

// Origin and size each within 2 points of the clip's; false without a clip.
bool matchesClip(const platform::DesktopRect& rectangle, const std::optional<platform::DesktopRect>& clip);

}  // namespace wayfern
