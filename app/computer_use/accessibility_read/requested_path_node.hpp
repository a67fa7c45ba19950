#pragma once
// The tree of requested element paths below one root: a node per element on the way, the request index
// on the node where an id ends.
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "app/computer_use/request_model/computer_accessibility_element_id.hpp"

namespace wayfern {

struct MacOSComputerRequestedPathNode {
  std::optional<std::int64_t> requestIndex;
  std::map<std::int64_t, MacOSComputerRequestedPathNode> children;

  // The ids with `root`, each marking its last node with its position in `elementIDs`.
  static MacOSComputerRequestedPathNode build(const std::vector<ComputerAccessibilityElementID>& elementIDs,
                                              ComputerAccessibilityElementID::Root root);
  // The node's own index first, then each child's, depth first.
  std::vector<std::int64_t> requestIndices() const;
  friend bool operator==(const MacOSComputerRequestedPathNode&, const MacOSComputerRequestedPathNode&) = default;
};

}  // namespace wayfern
