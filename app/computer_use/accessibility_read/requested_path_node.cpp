#include "app/computer_use/accessibility_read/requested_path_node.hpp"

namespace wayfern {

MacOSComputerRequestedPathNode MacOSComputerRequestedPathNode::build(
    const std::vector<ComputerAccessibilityElementID>& elementIDs, ComputerAccessibilityElementID::Root root) {
  MacOSComputerRequestedPathNode tree;
  for (std::size_t position = 0; position < elementIDs.size(); ++position) {
    const auto& id = elementIDs[position];
    if (id.root() != root) continue;
    auto* node = &tree;
    for (const auto index : id.childIndices()) node = &node->children[index];
    node->requestIndex = static_cast<std::int64_t>(position);
  }
  return tree;
}

std::vector<std::int64_t> MacOSComputerRequestedPathNode::requestIndices() const {
  std::vector<std::int64_t> indices;
  if (requestIndex) indices.push_back(*requestIndex);
  for (const auto& [index, child] : children) {
    const auto below = child.requestIndices();
    indices.insert(indices.end(), below.begin(), below.end());
  }
  return indices;
}

}  // namespace wayfern
