#include "app/computer_use/inspect/visible_tree_reader.hpp"

#include <algorithm>

#include "app/computer_use/element_model/reader_visit_source.hpp"
#include "app/computer_use/inspect/observed_window_read.hpp"

namespace wayfern {
namespace {

using Failure = ComputerInspectFailure;
using Evidence = MacOSComputerChildVisibilityEvidence;

// The roots of one read, in order; answers whether the walk stopped.
InspectResult<bool> walkRoots(MacOSComputerVisibleTreeWalk& walk, const platform::AccessibilityElement& window,
                              const platform::DesktopRect& windowFrame,
                              const std::optional<ComputerAccessibilityElementID>& rootElementID,
                              const MacOSComputerScopedRootResolver& resolver) {
  const auto& reader = walk.reader;
  if (rootElementID) {
    FOUNDATION_TRY(root, resolver.resolve(*rootElementID, window, reader, windowFrame));
    const auto depth = static_cast<std::int64_t>(rootElementID->childIndices().size());
    return walk.visitRoot(root.element, rootElementID->rawValue(), depth, root.visibilityEvidence, root.parentVisibleClip);
  }
  FOUNDATION_TRY(menuBar, menuBarElement(window, reader));
  // While a menu is open, or a sheet is shown, nothing else of the window answers the person.
  if (menuBar) {
    FOUNDATION_TRY(open, openMenuBarItem(*menuBar, reader));
    if (open) return walk.visitRoot(open->element, open->id, 1, Evidence::visibleChildren, std::nullopt);
  }
  FOUNDATION_TRY(sheet, visibleSheet(window, reader));
  if (sheet) return walk.visitRoot(sheet->element, sheet->id, 1, Evidence::visibleChildren, windowFrame);
  FOUNDATION_TRY(role, reader.readAttributeValue(window, "AXRole", ComputerAccessibilityAttribute::role));
  bool stop = false;
  if (role == std::optional<std::string>("AXTextField")) {
    FOUNDATION_TRY(stopped, walk.visitRoot(window, "0", 0, Evidence::visibleChildren, windowFrame));
    stop = stopped;
  } else {
    FOUNDATION_TRY(stopped, walk.visitWindowChildren(window, windowFrame));
    stop = stopped;
  }
  if (!menuBar || stop) return stop;
  return walk.visitRoot(*menuBar, "m", 0, Evidence::visibleChildren, std::nullopt);
}

}  // namespace

InspectResult<MacOSComputerVisibleTree> MacOSComputerVisibleTreeReader::read(
    const MacOSComputerTargetWindow& target, const std::optional<ComputerAccessibilityElementID>& rootElementID,
    const Environment& environment) const {
  const auto now = environment.clock.now();
  const auto failure = [&](Failure::Case kind) { return std::unexpected(Failure(kind, target.windowID)); };
  if (environment.cancellation.stop_requested()) return failure(Failure::Case::cancelled);
  auto remaining = std::chrono::duration_cast<foundation::Clock::Duration>(kMaximumReadDuration);
  if (environment.scanDeadline) remaining = std::clamp(*environment.scanDeadline - now, foundation::Clock::Duration::zero(), remaining);
  const auto deadline = now + remaining;

  if (environment.clock.now() >= deadline) return failure(Failure::Case::deadlineExceeded);
  auto first = readTree(target, rootElementID, environment, deadline);
  if (first || rootElementID || !isRetriableWindowRead(first.error(), target.windowID)) return first;
  if (environment.cancellation.stop_requested()) return failure(Failure::Case::cancelled);
  if (environment.clock.now() >= deadline) return failure(Failure::Case::deadlineExceeded);
  return readTree(target, rootElementID, environment, deadline);
}

InspectResult<MacOSComputerVisibleTree> MacOSComputerVisibleTreeReader::readTree(
    const MacOSComputerTargetWindow& target, const std::optional<ComputerAccessibilityElementID>& rootElementID,
    const Environment& environment, foundation::Clock::TimePoint deadline) const {
  const auto failure = [&](Failure::Case kind) { return std::unexpected(Failure(kind, target.windowID)); };
  if (environment.cancellation.stop_requested()) return failure(Failure::Case::cancelled);
  // One look at the window: what the walk's batches asked of an element is not asked again.
  const auto look = environment.client.beginReadScope();
  FOUNDATION_TRY(observed, beginObservedWindowRead({target.windowID, target.processID, deadline}, environment.client,
                                                   environment.clock, environment.cancellation, *windowResolver,
                                                   messagingTimeout));
  const auto& reader = observed.reader;
  const auto& window = observed.window;
  const auto& windowFrame = observed.windowFrame;

  MacOSComputerInspectTraversalState state;
  state.deadline = deadline;
  MacOSComputerReaderVisitSource source(reader);
  MacOSComputerVisibleTreeWalk walk{reader, source, state};
  auto stopped = walkRoots(walk, window, windowFrame, rootElementID, scopedRootResolver);
  if (!stopped) {
    if (stopped.error().kind != Failure::Case::deadlineExceeded || state.candidates.empty()) {
      return std::unexpected(std::move(stopped).error());
    }
    state.truncated = true;
    state.coverageStopReason = ComputerSearchCoverageStopReason::timeBudgetReached;
  } else if (*stopped) {
    state.truncated = true;
  }

  if (environment.cancellation.stop_requested()) return failure(Failure::Case::cancelled);
  if (!environment.client.isProcessTrusted()) return failure(Failure::Case::accessibilityPermissionDenied);
  const auto owner = environment.client.getPid(window);
  if (owner && *owner != target.processID) {
    auto changed = Failure(Failure::Case::windowOwnerInvalid, target.windowID);
    changed.expectedProcessID = target.processID;
    changed.actualProcessID = *owner;
    return std::unexpected(std::move(changed));
  }

  MacOSComputerVisibleTree tree;
  fillObservedTree(tree, state, observed, target.processID);
  tree.observationEvidence = observed.diagnostics->evidenceJSON();
  return tree;
}

}  // namespace wayfern
