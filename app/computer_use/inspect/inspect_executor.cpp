#include "app/computer_use/inspect/inspect_executor.hpp"

namespace wayfern {

ComputerInspectResult inspectResult(const MacOSComputerVisibleTree& tree) {
  const auto trees = buildTree(tree.rootCandidateIndices, tree.candidates, std::nullopt, {}, tree.windowFrame);
  const auto paths = flattenTrees(tree.candidates, tree.rootCandidateIndices);
  ComputerInspectResult result;
  result.windowID = tree.windowID;
  ComputerInspectRenderBudget budget;
  result.elements = renderInspectElements(trees, tree.windowID, tree.processID, paths, result.referenceDescriptors, budget,
                                          tree.windowFrame);
  result.truncated = tree.truncated || budget.truncated;
  result.relatedWindowIDs = tree.relatedWindowIDs;
  result.coverageStopReason = tree.coverageStopReason;
  result.observationEvidence = tree.observationEvidence;
  return result;
}

InspectResult<ComputerInspectResult> MacOSComputerInspectExecutor::inspect(
    const MacOSComputerTargetWindow& target, const std::optional<ComputerAccessibilityElementID>& rootElementID,
    const MacOSComputerVisibleTreeReader::Environment& environment) const {
  FOUNDATION_TRY(tree, treeReader_.read(target, rootElementID, environment));
  return inspectResult(tree);
}

}  // namespace wayfern
