#include "app/computer_use/accessibility_read/requested_path_reader.hpp"

#include <algorithm>
#include <memory>

#include "app/computer_use/element_model/reader_visit_source.hpp"
#include "app/computer_use/element_model/macos_computer_visited_element_read.hpp"
#include "app/computer_use/window_resolution/target_window_record.hpp"
#include "platform/process_instance_identity.hpp"

namespace wayfern {

namespace {

using Failure = ComputerInspectFailure;
using ItemFailure = ComputerAccessibilityReadItemFailure;

struct RequestedContextRead {
  platform::AccessibilityElement element;
  std::int64_t depth = 0;
  MacOSComputerChildVisibilityEvidence visibilityEvidence = MacOSComputerChildVisibilityEvidence::visibleChildren;
  MacOSComputerTraversalContext context;
  std::optional<platform::DesktopRect> clip;
};

// Children of a scrolling element are clipped by what it shows of them.
std::optional<platform::DesktopRect> childClip(const MacOSComputerVisitedElement& element,
                                               const std::optional<platform::DesktopRect>& clip) {
  if (!element.facts || !element.visibleFrame) return clip;
  const auto& facts = *element.facts;
  const bool scrolls = facts.role == "AXScrollArea" || facts.role == "AXWebArea" || !facts.scrollAxes.empty();
  return scrolls ? element.visibleFrame : clip;
}

class RequestedPathWalk {
 public:
  RequestedPathWalk(const MacOSComputerAccessibilityReader& reader, std::uint32_t windowID)
      : reader_(reader), source_(reader_), windowID_(windowID) {
    traversal.deadline = reader.deadline;
  }

  MacOSComputerInspectTraversalState traversal;
  std::map<std::string, std::int64_t, std::less<>> requestIndexByElementID;
  std::map<std::int64_t, ItemFailure> failuresByRequestIndex;

  void recordFailure(ItemFailure failure, const std::vector<std::int64_t>& indices) {
    for (const auto index : indices) failuresByRequestIndex[index] = failure;
  }

  InspectResult<void> readRoot(const platform::AccessibilityElement& root, const MacOSComputerRequestedPathNode& node,
                               const std::string& rootID, const std::optional<platform::DesktopRect>& clip) {
    const MacOSComputerTraversalContext context;
    if (!node.requestIndex) {
      FOUNDATION_TRY(children, readChildren(root));
      return readRequestedChildren(children, node, rootID, 1, clip, context);
    }
    COMPUTER_INSPECT_CHECK(reader_.checkCancellationAndDeadline());
    if (traversal.visitedNodeCount >= MacOSComputerInspectTraversalState::kMaximumVisitedNodes) {
      traversal.truncated = true;
      recordFailure(ItemFailure::elementResolutionIncomplete, node.requestIndices());
      return {};
    }
    ++traversal.visitedNodeCount;
    FOUNDATION_TRY(visited, readVisitedElement(root, source_, {false, true, true}, std::nullopt, clip));
    if (!visited) {
      recordFailure(ItemFailure::elementUnavailable, node.requestIndices());
      return {};
    }
    const auto visit = traversal.visit(*visited, rootID, context);
    if (!visit.candidateIndex) {
      failuresByRequestIndex[*node.requestIndex] = ItemFailure::elementUnavailable;
    } else {
      requestIndexByElementID[rootID] = *node.requestIndex;
    }
    if (node.children.empty() && !visit.childContext.textOwnerIndex) return {};
    FOUNDATION_TRY(children, readChildren(root));
    return readRequestedChildren(children, node, rootID, 1, childClip(*visited, clip), visit.childContext);
  }

  InspectResult<void> readPendingContext() {
    auto pending = std::move(pendingContext_);
    pendingContext_.clear();
    for (const auto& read : pending) {
      COMPUTER_INSPECT_CHECK(readContext(read.element, read.depth, read.visibilityEvidence, read.context, read.clip));
    }
    return {};
  }

 private:
  InspectResult<MacOSComputerChildSelection> readChildren(const platform::AccessibilityElement& element) {
    auto& diagnostics = *reader_.observationDiagnostics;
    if (auto cached = diagnostics.cachedChildren(element, true)) return std::move(*cached);
    const auto revision = diagnostics.dropInvalidatedCaches();
    FOUNDATION_TRY(selection, reader_.readVisibleChildren(element));
    diagnostics.storeCachedChildren(selection, element, true, revision);
    return selection;
  }

  // The number of the window the element says it belongs to, when that is not the read's window.
  InspectResult<std::optional<std::uint32_t>> otherWindowOf(const platform::AccessibilityElement& element) {
    FOUNDATION_TRY(window, reader_.copyElementAttribute(element, "AXWindow", ComputerAccessibilityAttribute::window));
    if (!window) return std::optional<std::uint32_t>{};
    const auto number = reader_.client->windowNumber(*window);
    if (!number || *number == windowID_) return std::optional<std::uint32_t>{};
    return std::optional{*number};
  }

  void markChildrenTruncated(const MacOSComputerTraversalContext& context, bool preferTextOwner) {
    auto index = preferTextOwner && context.textOwnerIndex ? context.textOwnerIndex : context.semanticParentIndex;
    if (index && *index >= 0 && *index < static_cast<std::int64_t>(traversal.candidates.size())) {
      traversal.candidates[static_cast<std::size_t>(*index)].childrenTruncated = true;
    }
  }

  InspectResult<void> readRequestedChildren(const MacOSComputerChildSelection& children,
                                            const MacOSComputerRequestedPathNode& node, const std::string& parentID,
                                            std::int64_t depth, const std::optional<platform::DesktopRect>& clip,
                                            const MacOSComputerTraversalContext& context) {
    std::set<std::int64_t> seen;
    for (const auto& child : children.children) {
      seen.insert(child.index);
      const auto found = node.children.find(child.index);
      if (found == node.children.end()) {
        if (!context.textOwnerIndex) continue;
        if (static_cast<std::int64_t>(pendingContext_.size()) >= MacOSComputerRequestedPathReader::kMaximumQueuedContextReads) {
          traversal.truncated = true;
          markChildrenTruncated(context, true);
          continue;
        }
        pendingContext_.push_back({child.element, depth, child.visibilityEvidence, context, clip});
        continue;
      }
      const auto& childNode = found->second;
      const auto childID = parentID + "/" + std::to_string(child.index);
      COMPUTER_INSPECT_CHECK(reader_.checkCancellationAndDeadline());
      if (traversal.visitedNodeCount >= MacOSComputerInspectTraversalState::kMaximumVisitedNodes) {
        traversal.truncated = true;
        recordFailure(ItemFailure::elementResolutionIncomplete, childNode.requestIndices());
        continue;
      }
      ++traversal.visitedNodeCount;
      if (childID.starts_with("0/")) {
        FOUNDATION_TRY(owner, otherWindowOf(child.element));
        if (owner) {
          Failure failure(Failure::Case::elementBelongsToAnotherWindow, windowID_);
          failure.elementID = childID;
          failure.ownerWindowID = *owner;
          return std::unexpected(std::move(failure));
        }
      }
      const bool requested = childNode.requestIndex.has_value();
      const MacOSComputerVisitOptions options{
          child.visibilityEvidence != MacOSComputerChildVisibilityEvidence::visibleChildren, true, requested};
      FOUNDATION_TRY(visited, readVisitedElement(child.element, source_, options, std::nullopt, clip));
      if (!visited) {
        recordFailure(ItemFailure::elementUnavailable, childNode.requestIndices());
        continue;
      }
      const auto visit = traversal.visit(*visited, childID, context);
      if (requested) {
        if (!visit.candidateIndex) {
          failuresByRequestIndex[*childNode.requestIndex] = ItemFailure::elementUnavailable;
        } else {
          requestIndexByElementID[childID] = *childNode.requestIndex;
        }
      }
      if (depth >= MacOSComputerRequestedPathReader::kMaximumDepth) {
        if (!childNode.children.empty()) {
          traversal.truncated = true;
          std::vector<std::int64_t> below;
          for (const auto& [index, grandchild] : childNode.children) {
            const auto indices = grandchild.requestIndices();
            below.insert(below.end(), indices.begin(), indices.end());
          }
          recordFailure(ItemFailure::elementResolutionIncomplete, below);
        }
        continue;
      }
      if (childNode.children.empty() && !visit.childContext.textOwnerIndex) continue;
      COMPUTER_INSPECT_CHECK(reader_.checkCancellationAndDeadline());
      FOUNDATION_TRY(grandchildren, readChildren(child.element));
      COMPUTER_INSPECT_CHECK(readRequestedChildren(grandchildren, childNode, childID, depth + 1,
                                                   childClip(*visited, clip), visit.childContext));
    }
    if (children.incomplete) {
      traversal.truncated = true;
      markChildrenTruncated(context, false);
    }
    for (const auto& [index, childNode] : node.children) {
      if (seen.contains(index)) continue;
      recordFailure(children.incomplete ? ItemFailure::elementResolutionIncomplete : ItemFailure::elementUnavailable,
                    childNode.requestIndices());
    }
    return {};
  }

  InspectResult<void> readContext(const platform::AccessibilityElement& element, std::int64_t depth,
                                  MacOSComputerChildVisibilityEvidence evidence,
                                  const MacOSComputerTraversalContext& context,
                                  const std::optional<platform::DesktopRect>& clip) {
    COMPUTER_INSPECT_CHECK(reader_.checkCancellationAndDeadline());
    if (contextVisitedNodeCount_ >= MacOSComputerRequestedPathReader::kMaximumContextNodes ||
        traversal.visitedNodeCount >= MacOSComputerInspectTraversalState::kMaximumVisitedNodes) {
      traversal.truncated = true;
      return {};
    }
    ++contextVisitedNodeCount_;
    ++traversal.visitedNodeCount;
    FOUNDATION_TRY(owner, otherWindowOf(element));
    if (owner) {
      traversal.truncated = true;
      markChildrenTruncated(context, true);
      return {};
    }
    const MacOSComputerVisitOptions options{evidence != MacOSComputerChildVisibilityEvidence::visibleChildren, true, false};
    FOUNDATION_TRY(visited, readVisitedElement(element, source_, options, std::nullopt, clip));
    if (!visited) return {};
    if (visited->facts) {
      const auto kind = MacOSComputerContentKind::of(*visited->facts, context.textOwnerIndex.has_value(),
                                                     context.actionableTextOwnerIndex.has_value());
      using Case = MacOSComputerContentKind::Case;
      if (kind.kind == Case::textsForTextOwner && context.textOwnerIndex) {
        traversal.appendDescendantText(kind.texts, *context.textOwnerIndex);
      } else if (kind.kind == Case::textsForActionableTextOwner && context.actionableTextOwnerIndex) {
        traversal.appendDescendantText(kind.texts, *context.actionableTextOwnerIndex);
      } else if (kind.kind == Case::candidate && kind.candidate != MacOSComputerContentKind::Candidate::passThrough) {
        return {};
      }
    }
    if (depth >= MacOSComputerRequestedPathReader::kMaximumDepth) {
      traversal.truncated = true;
      return {};
    }
    FOUNDATION_TRY(children, readChildren(element));
    if (children.incomplete) {
      traversal.truncated = true;
      markChildrenTruncated(context, true);
    }
    const auto clipOfChildren = childClip(*visited, clip);
    for (const auto& child : children.children) {
      COMPUTER_INSPECT_CHECK(readContext(child.element, depth + 1, child.visibilityEvidence, context, clipOfChildren));
    }
    return {};
  }

  const MacOSComputerAccessibilityReader& reader_;
  MacOSComputerReaderVisitSource source_;
  std::uint32_t windowID_;
  std::vector<RequestedContextRead> pendingContext_;
  std::int64_t contextVisitedNodeCount_ = 0;
};

InspectResult<platform::ProcessInstanceIdentity> ownerIdentity(std::int32_t processID, std::uint32_t windowID) {
  auto identity = platform::readProcessInstanceIdentity(processID);
  if (!identity) return std::unexpected(Failure(Failure::Case::windowOwnerInvalid, windowID));
  return std::move(*identity);
}

// A call the target could not complete before the read's deadline ran out was cut by that deadline: the
// messaging time-outs are the remaining budget, as 32-bit floats, so the call may end a hair before it.
Failure deadlineAware(Failure failure, const MacOSComputerAccessibilityReader& reader) {
  const bool cut = failure.kind == Failure::Case::accessibilityReadFailed &&
                   failure.code == AccessibilityFailureCode(AccessibilityFailureCode::Case::cannotComplete);
  if (cut && reader.clock->now() + std::chrono::milliseconds(1) >= reader.deadline) {
    return Failure(Failure::Case::deadlineExceeded, failure.windowID);
  }
  return failure;
}

}  // namespace

InspectResult<MacOSComputerRequestedPathRead> MacOSComputerRequestedPathReader::read(
    std::uint32_t windowID, const std::vector<ComputerAccessibilityElementID>& elementIDs,
    std::optional<foundation::Clock::TimePoint> deadline, std::stop_token cancellation) const {
  const auto capped = clock_.now() + kReadCap;
  const auto effectiveDeadline = deadline ? std::min(*deadline, capped) : capped;

  MacOSComputerAccessibilityReader reader;
  reader.client = &client_;
  reader.clock = &clock_;
  reader.windowID = windowID;
  reader.deadline = effectiveDeadline;
  reader.includesTextSelection = true;
  reader.cancellation = cancellation;

  FOUNDATION_TRY(record, readTargetWindow(windows_, windowID));
  FOUNDATION_TRY(identity, ownerIdentity(record.processID, windowID));
  auto resolved = windowResolver_.resolveWindowElement(reader.windowID, reader.deadline, reader.cancellation);
  if (!resolved) return std::unexpected(deadlineAware(std::move(resolved).error(), reader));
  const auto window = *resolved;
  reader.observationDiagnostics =
      std::make_shared<MacOSComputerAXObservationDiagnostics>(client_, clock_, effectiveDeadline, cancellation);
  reader.resolvedWindow = window;
  auto frame = reader.readFrameRequired(window);
  if (!frame) return std::unexpected(deadlineAware(std::move(frame).error(), reader));
  const auto windowFrame = *frame;

  RequestedPathWalk walk(reader, windowID);
  auto walked = [&]() -> InspectResult<void> {
    using Root = ComputerAccessibilityElementID::Root;
    for (const auto root : {Root::window, Root::menuBar}) {
      if (std::ranges::none_of(elementIDs, [&](const auto& id) { return id.root() == root; })) continue;
      const auto tree = MacOSComputerRequestedPathNode::build(elementIDs, root);
      if (root == Root::window) {
        COMPUTER_INSPECT_CHECK(walk.readRoot(window, tree, "0", windowFrame));
        continue;
      }
      FOUNDATION_TRY(menuBar, reader.copyElementAttribute(client_.applicationElement(record.processID), "AXMenuBar",
                                                          ComputerAccessibilityAttribute::menuBar));
      if (!menuBar) {
        Failure failure(Failure::Case::elementUnavailable, windowID);
        failure.elementID = "m";
        return std::unexpected(std::move(failure));
      }
      COMPUTER_INSPECT_CHECK(walk.readRoot(*menuBar, tree, "m", std::nullopt));
    }
    COMPUTER_INSPECT_CHECK(walk.readPendingContext());
    return reader.checkCancellationAndDeadline();
  }();
  if (!walked) walked = std::unexpected(deadlineAware(std::move(walked).error(), reader));
  if (!walked) {
    if (walked.error().kind != Failure::Case::deadlineExceeded) return std::unexpected(std::move(walked).error());
    if (walk.requestIndexByElementID.empty()) return std::unexpected(std::move(walked).error());
    walk.traversal.truncated = true;
    walk.traversal.coverageStopReason = ComputerSearchCoverageStopReason::timeBudgetReached;
    for (auto& candidate : walk.traversal.candidates) candidate.childrenTruncated = true;
    std::set<std::int64_t> found;
    for (const auto& [id, index] : walk.requestIndexByElementID) found.insert(index);
    for (std::int64_t index = 0; index < static_cast<std::int64_t>(elementIDs.size()); ++index) {
      if (!found.contains(index)) walk.failuresByRequestIndex[index] = ItemFailure::elementResolutionIncomplete;
    }
  }
  if (cancellation.stop_requested()) return std::unexpected(Failure(Failure::Case::cancelled, windowID));
  if (!client_.isProcessTrusted()) {
    return std::unexpected(Failure(Failure::Case::accessibilityPermissionDenied, windowID));
  }
  FOUNDATION_TRY(recordAfter, readTargetWindow(windows_, windowID));
  const auto identityAfter = platform::readProcessInstanceIdentity(recordAfter.processID);
  if (recordAfter.processID != record.processID || !identityAfter || *identityAfter != identity) {
    return std::unexpected(Failure(Failure::Case::windowOwnerInvalid, windowID));
  }

  auto& diagnostics = *reader.observationDiagnostics;
  diagnostics.dropInvalidatedCaches();
  MacOSComputerRequestedPathRead result;
  result.windowID = windowID;
  result.processID = record.processID;
  result.windowFrame = windowFrame;
  result.truncated = walk.traversal.truncated || diagnostics.incompleteValue();
  result.coverageStopReason = walk.traversal.coverageStopReason ? walk.traversal.coverageStopReason
                                                                 : diagnostics.coverageStopReason();
  result.candidates = std::move(walk.traversal.candidates);
  result.rootCandidateIndices = std::move(walk.traversal.rootCandidateIndices);
  result.requestIndexByElementID = std::move(walk.requestIndexByElementID);
  result.failuresByRequestIndex = std::move(walk.failuresByRequestIndex);
  return result;
}

}  // namespace wayfern
