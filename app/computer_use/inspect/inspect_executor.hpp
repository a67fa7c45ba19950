#pragma once
// Inspect of one window: the visible tree read, folded into semantic trees, rendered into described,
// signed, bounded elements under the answer's limits, with a reference descriptor per element. Keeps
// no per-call state, so concurrent inspects do not interfere. Blocks for the whole read.
#include "app/computer_use/inspect/inspect_rendering.hpp"
#include "app/computer_use/inspect/visible_tree_reader.hpp"

namespace wayfern {

class MacOSComputerInspectExecutor {
 public:
  explicit MacOSComputerInspectExecutor(MacOSComputerVisibleTreeReader treeReader) : treeReader_(treeReader) {}

  const MacOSComputerVisibleTreeReader& treeReader() const { return treeReader_; }

  InspectResult<ComputerInspectResult> inspect(const MacOSComputerTargetWindow& target,
                                               const std::optional<ComputerAccessibilityElementID>& rootElementID,
                                               const MacOSComputerVisibleTreeReader::Environment& environment) const;

 private:
  MacOSComputerVisibleTreeReader treeReader_;
};

// The rendering of a read tree into its inspect result.
ComputerInspectResult inspectResult(const MacOSComputerVisibleTree& tree);

}  // namespace wayfern
