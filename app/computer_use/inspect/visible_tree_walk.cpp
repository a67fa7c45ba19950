#include "app/computer_use/inspect/visible_tree_walk.hpp"

#include <algorithm>
#include <utility>

#include "app/computer_use/element_model/element_roles.hpp"

namespace wayfern {
namespace {

using Failure = ComputerInspectFailure;
using Evidence = MacOSComputerChildVisibilityEvidence;

bool isChildrenReadFailure(const Failure& failure) {
  return failure.kind == Failure::Case::accessibilityReadFailed &&
         failure.code == AccessibilityFailureCode::Case::failure &&
         (failure.attribute == ComputerAccessibilityAttribute::children ||
          failure.attribute == ComputerAccessibilityAttribute::visibleChildren ||
          failure.attribute == ComputerAccessibilityAttribute::visibleRows ||
          failure.attribute == ComputerAccessibilityAttribute::inspectChildren);
}

// Read besides the visit: the window an element belongs to, then its children.
const std::vector<std::string> kWalkReadNames{"AXWindow", "AXChildren"};
constexpr std::size_t kLevelPart = 512;

}  // namespace

MacOSComputerClip childrenClip(const MacOSComputerVisitedElement& element, const MacOSComputerClip& clip) {
  if (!element.facts || !element.visibleFrame) return clip;
  const auto& facts = *element.facts;
  if (facts.role == "AXScrollArea" || facts.role == "AXWebArea" || !facts.scrollAxes.empty()) return element.visibleFrame;
  return clip;
}

InspectResult<std::optional<std::uint32_t>> otherWindowNumber(const platform::AccessibilityElement& element,
                                                              const MacOSComputerAccessibilityReader& reader) {
  FOUNDATION_TRY(window, reader.copyElementAttribute(element, "AXWindow", ComputerAccessibilityAttribute::window));
  // The window the read resolved is the reader's own: no need to ask its number again.
  if (!window || window == reader.resolvedWindow) return std::optional<std::uint32_t>{};
  const auto number = reader.client->windowNumber(*window);
  if (!number || *number == reader.windowID) return std::optional<std::uint32_t>{};
  return std::optional{*number};
}

bool isIllegalArgumentRead(const ComputerInspectFailure& failure) {
  return failure.kind == Failure::Case::accessibilityReadFailed &&
         failure.code == AccessibilityFailureCode::Case::illegalArgument;
}

InspectResult<bool> MacOSComputerVisibleTreeWalk::admitVisit() {
  if (cancelled()) return std::unexpected(reader.failure(Failure::Case::cancelled));
  return state.admit(reader.clock->now());
}

InspectResult<std::optional<std::uint32_t>> MacOSComputerVisibleTreeWalk::foreignWindow(
    const platform::AccessibilityElement& element, const std::string& path) const {
  if (!path.starts_with("0/")) return std::optional<std::uint32_t>{};
  return otherWindowNumber(element, reader);
}

InspectResult<std::optional<MacOSComputerVisibleTreeWalk::Visited>> MacOSComputerVisibleTreeWalk::visit(
    const platform::AccessibilityElement& element, const std::string& path, Evidence evidence,
    const MacOSComputerTraversalContext& context, const MacOSComputerClip& clip) {
  using Skipped = std::optional<Visited>;
  // One structural read first: a hidden element costs nothing more.
  auto snapshot = source.readSnapshot(element);
  if (!snapshot) {
    if (isIllegalArgumentRead(snapshot.error())) return Skipped{};
    return std::unexpected(std::move(snapshot.error()));
  }
  if (!*snapshot) return Skipped{};
  const MacOSComputerVisitOptions options{.visibility = evidence != Evidence::visibleChildren, .keepOffscreen = true};
  auto visited = readVisitedElement(element, source, options, std::move(*snapshot), clip);
  if (!visited) {
    if (isIllegalArgumentRead(visited.error())) return Skipped{};
    return std::unexpected(std::move(visited.error()));
  }
  if (!*visited) return Skipped{};
  const auto added = state.visit(**visited, path, context);
  auto marked = added.candidateIndex ? added.candidateIndex : added.childContext.semanticParentIndex;
  return std::optional{Visited{std::move(*visited), added.childContext, marked}};
}

void readChildrenAhead(MacOSComputerElementVisitSource& source, const MacOSComputerAccessibilityReader& reader,
                       std::span<const platform::AccessibilityElement> children, const std::string& parentPath) {
  // Only elements under the window root are asked for their window.
  const auto names = std::span(kWalkReadNames).subspan(parentPath == "0" || parentPath.starts_with("0/") ? 0 : 1);
  source.readAhead(children, names);
  reader.readActionsAhead(children);
  reader.readChildListsAhead(children);
}

bool MacOSComputerVisibleTreeWalk::willDescend(const platform::AccessibilityElement& element, bool underWindowRoot) {
  if (underWindowRoot) {
    const auto foreign = otherWindowNumber(element, reader);
    if (!foreign || *foreign) return false;
  }
  const auto snapshot = source.readSnapshot(element);
  return snapshot && *snapshot && !isLeftOutBySnapshot(**snapshot, true);
}

void MacOSComputerVisibleTreeWalk::readAhead(const std::vector<const MacOSComputerIndexedChild*>& children,
                                            const std::string& parentPath, std::int64_t depth) {
  const bool underWindowRoot = parentPath == "0" || parentPath.starts_with("0/");
  std::vector<platform::AccessibilityElement> level;
  for (const auto* child : children) level.push_back(child->element);
  // The rest of the level within the visit budget: the walk's own children are read whatever it says.
  auto rest = std::exchange(pendingLevels[{depth, underWindowRoot}], {});
  const auto room = MacOSComputerInspectTraversalState::kMaximumVisitedNodes - state.visitedNodeCount;
  const auto kept = std::clamp<std::int64_t>(room - static_cast<std::int64_t>(level.size()), 0,
                                             static_cast<std::int64_t>(rest.size()));
  level.insert(level.end(), rest.begin(), rest.begin() + kept);
  std::erase_if(level, [&](const auto& element) { return !readAheadElements.insert(element).second; });
  // In parts the observation's cache takes while it fills, as a level of a long list may not fit whole.
  for (std::size_t part = 0; part < level.size(); part += kLevelPart) {
    readChildrenAhead(source, reader, std::span(level).subspan(part, std::min(kLevelPart, level.size() - part)), parentPath);
  }
  if (depth >= kMaximumDepth) return;
  auto& below = pendingLevels[{depth + 1, underWindowRoot}];
  for (const auto& element : level) {
    if (cancelled() || reader.clock->now() >= state.deadline) return;
    if (!willDescend(element, underWindowRoot)) continue;
    const auto grandchildren = reader.readVisibleChildren(element);
    if (!grandchildren) continue;
    for (const auto& grandchild : grandchildren->children) below.push_back(grandchild.element);
  }
}

InspectResult<bool> MacOSComputerVisibleTreeWalk::visitRoot(const platform::AccessibilityElement& element,
                                                            const std::string& path, std::int64_t depth,
                                                            Evidence evidence, const MacOSComputerClip& clip) {
  FOUNDATION_TRY(admitted, admitVisit());
  if (!admitted) return true;
  FOUNDATION_TRY(foreign, foreignWindow(element, path));
  if (foreign) {
    state.relatedWindowIDs.insert(*foreign);
    return false;
  }
  FOUNDATION_TRY(visited, visit(element, path, evidence, {}, clip));
  if (!visited) return false;
  auto children = reader.readVisibleChildren(element);
  if (!children) {
    if (!isChildrenReadFailure(children.error())) return std::unexpected(std::move(children.error()));
    if (visited->markedIndex) state.candidates[*visited->markedIndex].childrenTruncated = true;
    return false;
  }
  if (children->incomplete && visited->markedIndex) state.candidates[*visited->markedIndex].childrenTruncated = true;
  if (depth >= kMaximumDepth) {
    if (children->children.empty()) return false;
    state.truncated = true;
    return true;
  }
  return visitChildren(*children, path, depth + 1, visited->childContext, childrenClip(*visited->element, clip));
}

InspectResult<bool> MacOSComputerVisibleTreeWalk::visitWindowChildren(const platform::AccessibilityElement& window,
                                                                      const MacOSComputerClip& clip) {
  FOUNDATION_TRY(children, reader.readVisibleChildren(window));
  return visitChildren(children, "0", 1, {}, clip);
}

InspectResult<bool> MacOSComputerVisibleTreeWalk::visitChildren(const MacOSComputerChildSelection& children,
                                                                const std::string& parentPath, std::int64_t depth,
                                                                const MacOSComputerTraversalContext& context,
                                                                const MacOSComputerClip& clip) {
  if (children.incomplete) state.truncated = true;
  // Visible children first; each keeps its index in the full list, so paths do not depend on the order.
  std::vector<const MacOSComputerIndexedChild*> ordered;
  ordered.reserve(children.children.size());
  for (const auto& child : children.children) ordered.push_back(&child);
  std::ranges::stable_partition(ordered, [](const auto* child) { return child->visibilityEvidence == Evidence::visibleChildren; });
  readAhead(ordered, parentPath, depth);

  for (const auto* child : ordered) {
    const auto path = parentPath + "/" + std::to_string(child->index);
    if (cancelled()) return std::unexpected(reader.failure(Failure::Case::cancelled));
    if (!state.admit(reader.clock->now())) return true;
    FOUNDATION_TRY(foreign, foreignWindow(child->element, path));
    if (foreign) {
      state.relatedWindowIDs.insert(*foreign);
      continue;
    }
    FOUNDATION_TRY(visited, visit(child->element, path, child->visibilityEvidence, context, clip));
    if (!visited) continue;
    COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
    auto grandchildren = reader.readVisibleChildren(child->element);
    if (!grandchildren) {
      if (!isChildrenReadFailure(grandchildren.error())) return std::unexpected(std::move(grandchildren.error()));
      state.truncated = true;
      state.coverageStopReason = ComputerSearchCoverageStopReason::childrenReadFailed;
      if (visited->markedIndex) state.candidates[*visited->markedIndex].childrenTruncated = true;
      continue;
    }
    if (grandchildren->incomplete && visited->markedIndex) {
      state.candidates[*visited->markedIndex].childrenTruncated = true;
    }
    if (depth >= kMaximumDepth) {
      if (grandchildren->children.empty()) continue;
      state.truncated = true;
      return true;
    }
    FOUNDATION_TRY(stop, visitChildren(*grandchildren, path, depth + 1, visited->childContext,
                                       childrenClip(*visited->element, clip)));
    if (stop) return true;
  }
  return false;
}

}  // namespace wayfern
