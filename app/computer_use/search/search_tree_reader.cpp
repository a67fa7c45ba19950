#include "app/computer_use/search/search_tree_reader.hpp"

#include <algorithm>
#include <vector>

#include "app/computer_use/accessibility_reader/element_facts.hpp"
#include "app/computer_use/element_model/reader_visit_source.hpp"
#include "app/computer_use/inspect/observed_window_read.hpp"
#include "app/computer_use/window_resolution/target_window_record.hpp"

namespace wayfern {
namespace {

using SearchReadFailure = ComputerInspectFailure;
using SearchReadEvidence = MacOSComputerChildVisibilityEvidence;

struct SearchPendingElement {
  platform::AccessibilityElement element;
  std::string elementID;
  std::int64_t depth = 0;
  SearchReadEvidence visibilityEvidence = SearchReadEvidence::filteredChildren;
  MacOSComputerTraversalContext context;
  MacOSComputerClip visibleClip;  // none: unbounded
  bool expandsOffscreen = false;
};

bool isAbsorbedChildrenRead(const SearchReadFailure& failure) {
  using Attribute = ComputerAccessibilityAttribute;
  return failure.kind == SearchReadFailure::Case::accessibilityReadFailed &&
         failure.code == AccessibilityFailureCode::Case::failure &&
         (failure.attribute == Attribute::children || failure.attribute == Attribute::visibleChildren ||
          failure.attribute == Attribute::visibleRows || failure.attribute == Attribute::inspectChildren);
}

// Scrolling containers and elements with scroll bars show their children only within their visible frame.
MacOSComputerClip searchChildrenClip(const MacOSComputerVisitedElement& visited, const MacOSComputerClip& clip) {
  if (!visited.facts || !visited.visibleFrame) return clip;
  if (isScrollContainerRole(visited.facts->role) || !visited.facts->scrollAxes.empty()) return visited.visibleFrame;
  return clip;
}

class SearchTreeWalk {
 public:
  SearchTreeWalk(const MacOSComputerAccessibilityReader& reader, MacOSComputerInspectTraversalState& state,
                 std::map<std::string, platform::AccessibilityElement, std::less<>>& elementsByID)
      : reader_(reader), source_(reader), state_(state), elementsByID_(elementsByID) {}

  // True when it stopped at a limit, false when the queue ran out.
  InspectResult<bool> walk(std::vector<SearchPendingElement>& queue) {
    for (std::size_t position = 0; position < queue.size(); ++position) {
      if (reader_.cancellation.stop_requested()) return std::unexpected(reader_.failure(SearchReadFailure::Case::cancelled));
      if (reader_.clock->now() >= reader_.deadline) {
        return std::unexpected(reader_.failure(SearchReadFailure::Case::deadlineExceeded));
      }
      if (state_.visitedNodeCount >= MacOSComputerInspectTraversalState::kMaximumVisitedNodes) {
        state_.truncated = true;
        return true;
      }
      ++state_.visitedNodeCount;
      // Copied: appending children may move the queue.
      const SearchPendingElement pending = queue[position];
      FOUNDATION_TRY(stop, visit(pending, queue));
      if (stop) return true;
    }
    return false;
  }

 private:
  InspectResult<bool> visit(const SearchPendingElement& pending, std::vector<SearchPendingElement>& queue) {
    if (pending.elementID.starts_with("0/")) {
      FOUNDATION_TRY(foreign, otherWindowNumber(pending.element, reader_));
      if (foreign) {
        state_.relatedWindowIDs.insert(*foreign);
        return false;
      }
    }
    auto snapshot = source_.readSnapshot(pending.element);
    if (!snapshot) {
      if (isIllegalArgumentRead(snapshot.error())) return false;
      return std::unexpected(std::move(snapshot).error());
    }
    if (!*snapshot) return false;
    const MacOSComputerVisitOptions options{.visibility = pending.visibilityEvidence != SearchReadEvidence::visibleChildren,
                                            .keepOffscreen = pending.expandsOffscreen};
    FOUNDATION_TRY(visited, readVisitedElement(pending.element, source_, options, std::move(*snapshot), pending.visibleClip));
    if (!visited) return false;
    const auto added = state_.visit(*visited, pending.elementID, pending.context);
    if (added.candidateIndex) elementsByID_.insert_or_assign(pending.elementID, pending.element);
    const auto marked = added.candidateIndex ? added.candidateIndex : added.childContext.semanticParentIndex;

    COMPUTER_INSPECT_CHECK(reader_.checkCancellationAndDeadline());
    const bool expandsOffscreen = pending.expandsOffscreen || (visited->facts && isScrollContainerRole(visited->facts->role));
    // Every child, also of a long list whose application names only its visible rows (a search looks for
    // the rows scrolled away too): a child its parent does not list as shown (a GTK 3 notebook's page,
    // whose own extents have no area) is judged by its own visit.
    auto children = reader_.readEveryChild(pending.element);
    if (!children) {
      if (!isAbsorbedChildrenRead(children.error())) return std::unexpected(std::move(children).error());
      state_.truncated = true;
      state_.coverageStopReason = ComputerSearchCoverageStopReason::childrenReadFailed;
      if (marked) state_.candidates[*marked].childrenTruncated = true;
      return false;
    }
    if (children->incomplete) {
      state_.truncated = true;
      if (marked) state_.candidates[*marked].childrenTruncated = true;
    }
    if (pending.depth >= MacOSComputerSearchTreeReader::kMaximumDepth) {
      if (children->children.empty()) return false;
      state_.truncated = true;
      return true;
    }
    const auto clip = searchChildrenClip(*visited, pending.visibleClip);
    std::vector<platform::AccessibilityElement> elements;
    for (const auto& child : children->children) {
      queue.push_back({child.element, pending.elementID + "/" + std::to_string(child.index), pending.depth + 1,
                       child.visibilityEvidence, added.childContext, clip, expandsOffscreen});
      elements.push_back(child.element);
    }
    readChildrenAhead(source_, reader_, elements, pending.elementID);
    return false;
  }

  const MacOSComputerAccessibilityReader& reader_;
  MacOSComputerReaderVisitSource source_;
  MacOSComputerInspectTraversalState& state_;
  std::map<std::string, platform::AccessibilityElement, std::less<>>& elementsByID_;
};

// The roots of one read, by the first case that applies: the scope, the menu-bar item showing an open
// menu, the window's one visible sheet, else the window's children then the menu bar.
InspectResult<std::vector<SearchPendingElement>> searchRoots(const MacOSComputerSearchTreeReader& treeReader,
                                                             const std::optional<ComputerAccessibilityElementID>& scope,
                                                             const platform::AccessibilityElement& window,
                                                             std::int32_t processID, const platform::DesktopRect& windowFrame,
                                                             const MacOSComputerAccessibilityReader& reader,
                                                             MacOSComputerInspectTraversalState& state) {
  std::vector<SearchPendingElement> queue;
  if (scope) {
    FOUNDATION_TRY(element, treeReader.elementResolver->resolve(*scope, window, processID, reader));
    const bool underWindow = scope->root() == ComputerAccessibilityElementID::Root::window;
    queue.push_back({element, scope->rawValue(), static_cast<std::int64_t>(scope->childIndices().size()),
                     SearchReadEvidence::unfilteredChildren, {}, underWindow ? MacOSComputerClip(windowFrame) : std::nullopt,
                     true});
    return queue;
  }
  FOUNDATION_TRY(menuBar, menuBarElement(window, reader));
  if (menuBar) {
    FOUNDATION_TRY(open, openMenuBarItem(*menuBar, reader));
    if (open) {
      queue.push_back({open->element, open->id, 1, SearchReadEvidence::visibleChildren, {}, std::nullopt, false});
      return queue;
    }
  }
  FOUNDATION_TRY(sheet, visibleSheet(window, reader));
  if (sheet) {
    queue.push_back({sheet->element, sheet->id, 1, SearchReadEvidence::visibleChildren, {}, windowFrame, false});
    return queue;
  }
  FOUNDATION_TRY(children, reader.readEveryChild(window));
  if (children.incomplete) state.truncated = true;
  for (const auto& child : children.children) {
    queue.push_back({child.element, "0/" + std::to_string(child.index), 1, child.visibilityEvidence, {}, windowFrame, false});
  }
  if (menuBar) queue.push_back({*menuBar, "m", 0, SearchReadEvidence::visibleChildren, {}, std::nullopt, false});
  return queue;
}

InspectResult<void> checkSearchReadStart(std::uint32_t windowID, foundation::Clock::TimePoint deadline,
                                         const MacOSComputerSearchEnvironment& environment) {
  if (environment.cancellation.stop_requested()) {
    return std::unexpected(SearchReadFailure(SearchReadFailure::Case::cancelled, windowID));
  }
  if (environment.clock.now() >= deadline) {
    return std::unexpected(SearchReadFailure(SearchReadFailure::Case::deadlineExceeded, windowID));
  }
  return {};
}

SearchReadFailure ownerChanged(std::uint32_t windowID, std::int32_t expected, std::int32_t actual) {
  auto failure = SearchReadFailure(SearchReadFailure::Case::windowOwnerInvalid, windowID);
  failure.expectedProcessID = expected;
  failure.actualProcessID = actual;
  return failure;
}

}  // namespace

InspectResult<std::optional<MacOSComputerElementFacts>> MacOSComputerSearchTreeRead::readFacts(
    std::string_view elementID) const {
  const auto found = elementsByID.find(elementID);
  if (found == elementsByID.end()) return std::optional<MacOSComputerElementFacts>{};
  COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
  auto plain = reader;
  plain.observationDiagnostics.reset();
  const MacOSComputerPageActionDirections directions;
  FOUNDATION_TRY(facts, readElementFacts(found->second, plain, directions));
  return std::optional{std::move(facts)};
}

InspectResult<MacOSComputerSearchTreeRead> MacOSComputerSearchTreeReader::read(
    std::uint32_t windowID, const std::optional<ComputerAccessibilityElementID>& scope,
    std::optional<foundation::Clock::TimePoint> deadline, const MacOSComputerSearchEnvironment& environment) const {
  auto readDeadline = environment.clock.now() + std::chrono::duration_cast<foundation::Clock::Duration>(kMaximumReadDuration);
  if (deadline) readDeadline = std::min(readDeadline, *deadline);

  COMPUTER_INSPECT_CHECK(checkSearchReadStart(windowID, readDeadline, environment));
  FOUNDATION_TRY(record, readTargetWindow(environment.windows, windowID));
  auto first = readTree(windowID, scope, readDeadline, environment);
  if (first || scope || !isRetriableWindowRead(first.error(), windowID)) return first;
  COMPUTER_INSPECT_CHECK(checkSearchReadStart(windowID, readDeadline, environment));
  FOUNDATION_TRY(again, readTargetWindow(environment.windows, windowID));
  if (again.processID != record.processID) return std::unexpected(ownerChanged(windowID, record.processID, again.processID));
  return readTree(windowID, scope, readDeadline, environment);
}

InspectResult<MacOSComputerSearchTreeRead> MacOSComputerSearchTreeReader::readTree(
    std::uint32_t windowID, const std::optional<ComputerAccessibilityElementID>& scope,
    foundation::Clock::TimePoint deadline, const MacOSComputerSearchEnvironment& environment) const {
  FOUNDATION_TRY(record, readTargetWindow(environment.windows, windowID));
  const auto processID = record.processID;
  FOUNDATION_TRY(observed, beginObservedWindowRead({windowID, processID, deadline}, environment.client, environment.clock,
                                                   environment.cancellation, *windowResolver, messagingTimeout));
  const auto& reader = observed.reader;
  const auto& window = observed.window;
  const auto& windowFrame = observed.windowFrame;

  MacOSComputerInspectTraversalState state;
  state.deadline = deadline;
  MacOSComputerSearchTreeRead read{{}, {}, reader};
  FOUNDATION_TRY(queue, searchRoots(*this, scope, window, processID, windowFrame, reader, state));
  SearchTreeWalk walk(reader, state, read.elementsByID);
  auto stopped = walk.walk(queue);
  if (!stopped) {
    if (stopped.error().kind != SearchReadFailure::Case::deadlineExceeded || state.candidates.empty()) {
      return std::unexpected(std::move(stopped).error());
    }
    state.truncated = true;
    state.coverageStopReason = ComputerSearchCoverageStopReason::timeBudgetReached;
  } else if (*stopped) {
    state.truncated = true;
    state.coverageStopReason = ComputerSearchCoverageStopReason::traversalLimitReached;
  }

  if (environment.cancellation.stop_requested()) {
    return std::unexpected(SearchReadFailure(SearchReadFailure::Case::cancelled, windowID));
  }
  if (!environment.client.isProcessTrusted()) {
    return std::unexpected(SearchReadFailure(SearchReadFailure::Case::accessibilityPermissionDenied, windowID));
  }
  FOUNDATION_TRY(after, readTargetWindow(environment.windows, windowID));
  if (after.processID != processID) return std::unexpected(ownerChanged(windowID, processID, after.processID));

  fillObservedTree(read.tree, state, observed, processID);
  return read;
}

}  // namespace wayfern
