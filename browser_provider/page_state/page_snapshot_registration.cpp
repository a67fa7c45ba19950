// Registering inspections and visible-text reads: element references carried over within a document,
// the projection of an inspection against the tab's previous revision, and the snapshot records. Every
// step that can fail runs before the context is changed.
#include <utility>

#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/page_state/page_revision_difference.hpp"
#include "browser_provider/page_state/page_state_identifiers.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {

namespace {

using Mode = BrowserPageRevisionProjectionMode;
using Reason = BrowserPageFullReason;

// The UTF-16 length of the compact text a program receives for `value`.
std::expected<std::int64_t, BrowserProgramFailure> encodedLength(const foundation::Json& value) {
  const std::optional<std::string> text = encodedData(value);
  if (!text) return std::unexpected(BrowserProgramFailure::workerProtocolViolation("non-finite JSON number"));
  return static_cast<std::int64_t>(foundation::text::utf16Length(*text));
}

// The node of the same identity in the previous read of the same document, if there is one.
template <class Node>
const Node* earlierNode(const std::unordered_map<std::string, Node>* sameDocumentNodes, const std::string& identity) {
  if (sameDocumentNodes == nullptr) return nullptr;
  const auto found = sameDocumentNodes->find(identity);
  return found == sameDocumentNodes->end() ? nullptr : &found->second;
}

struct AssignedNodes {
  std::unordered_map<std::string, BrowserPageRevisionNode> nodes;
  std::vector<std::string> orderedIdentities;
  std::int64_t nextOrdinal = 0;
};

std::expected<AssignedNodes, BrowserProgramFailure> assignElementReferences(
    const BrowserPageRevisionState* sameDocument, std::vector<BrowserPageRevisionCandidate> candidates) {
  AssignedNodes assigned;
  assigned.nextOrdinal = sameDocument ? sameDocument->nextOrdinal : 0;
  assigned.orderedIdentities.reserve(candidates.size());
  for (BrowserPageRevisionCandidate& candidate : candidates) {
    if (assigned.nodes.contains(candidate.identity)) {
      return std::unexpected(
          BrowserProgramFailure::pageSnapshotInvalid("Accessibility.getFullAXTree", "duplicate-node-identity"));
    }
    BrowserPageRevisionNode node{{}, 0, std::move(candidate.reference), std::move(candidate.semanticObject)};
    if (const BrowserPageRevisionNode* seen =
            earlierNode(sameDocument ? &sameDocument->nodes : nullptr, candidate.identity)) {
      node.elementReference = seen->elementReference;
      node.ordinal = seen->ordinal;
    } else {
      node.elementReference = newPageStateIdentifier(kElementReferencePrefix);
      node.ordinal = assigned.nextOrdinal++;
    }
    assigned.orderedIdentities.push_back(candidate.identity);
    assigned.nodes.emplace(std::move(candidate.identity), std::move(node));
  }
  return assigned;
}

std::vector<foundation::Json> fullElements(const AssignedNodes& assigned) {
  std::vector<foundation::Json> elements;
  elements.reserve(assigned.orderedIdentities.size());
  for (const std::string& identity : assigned.orderedIdentities) {
    const BrowserPageRevisionNode& node = assigned.nodes.at(identity);
    elements.push_back(elementObject(node.semanticObject, node.elementReference));
  }
  return elements;
}

struct ProjectionDecision {
  Mode mode = Mode::full;
  std::optional<Reason> reason;
  BrowserPageRevisionDifference difference;
};

std::expected<ProjectionDecision, BrowserProgramFailure> decideProjection(const BrowserPageRevisionState* previous,
                                                                          const BrowserPageRevisionState* sameDocument,
                                                                          bool diffDisabled,
                                                                          const AssignedNodes& assigned,
                                                                          const std::vector<foundation::Json>& full) {
  if (previous == nullptr) return ProjectionDecision{Mode::full, Reason::initialCapture, {}};
  if (sameDocument == nullptr) return ProjectionDecision{Mode::full, Reason::documentChanged, {}};
  if (diffDisabled) return ProjectionDecision{Mode::full, Reason::diffDisabled, {}};
  BrowserPageRevisionDifference difference =
      computeDifference(*sameDocument, assigned.nodes, assigned.orderedIdentities);
  if (difference.lineCount > kPageRevisionDifferenceLineBudget) {
    return ProjectionDecision{Mode::full, Reason::differenceLineBudgetExceeded, {}};
  }
  auto fullLength = encodedLength(foundation::JsonArray(full));
  if (!fullLength) return std::unexpected(std::move(fullLength).error());
  foundation::JsonArray removed(difference.removedElementReferences.begin(), difference.removedElementReferences.end());
  auto differenceLength = encodedLength(foundation::JsonObject{
      {"elements", foundation::JsonArray(difference.elements)}, {"removedElementRefs", std::move(removed)}});
  if (!differenceLength) return std::unexpected(std::move(differenceLength).error());
  if (*fullLength - *differenceLength < kPageRevisionDifferenceMinimumSaving) {
    return ProjectionDecision{Mode::full, Reason::differenceNotEfficient, {}};
  }
  const bool nothingChanged = difference.elements.empty() && difference.removedElementReferences.empty();
  return ProjectionDecision{nothingChanged ? Mode::unchanged : Mode::diff, std::nullopt, std::move(difference)};
}

}  // namespace

BrowserProgramInvocationContext::Result<BrowserPageRevisionProjection>
BrowserProgramInvocationContext::registerPageSnapshot(const BrowserPageTarget& target, std::string frameID,
                                                      std::string loaderID, std::string documentURL,
                                                      std::vector<BrowserPageRevisionCandidate> candidates,
                                                      bool diffDisabled, const PageSnapshotCheck& beforeCommit) {
  const auto found = revisions_.find(target);
  const BrowserPageRevisionState* previous = found == revisions_.end() ? nullptr : &found->second;
  const BrowserPageRevisionState* sameDocument =
      previous && previous->frameID == frameID && previous->loaderID == loaderID && previous->documentURL == documentURL
          ? previous
          : nullptr;
  auto assigned = assignElementReferences(sameDocument, std::move(candidates));
  if (!assigned) return std::unexpected(std::move(assigned).error());
  std::vector<foundation::Json> full = fullElements(*assigned);
  auto decision = decideProjection(previous, sameDocument, diffDisabled, *assigned, full);
  if (!decision) return std::unexpected(std::move(decision).error());

  BrowserPageRevisionProjection projection{newPageStateIdentifier(kInspectionSnapshotPrefix),
                                           previous ? std::optional(previous->snapshotID) : std::nullopt,
                                           decision->mode,
                                           decision->reason,
                                           {},
                                           {}};
  if (decision->mode == Mode::full) {
    projection.elements = std::move(full);
  } else {
    projection.elements = std::move(decision->difference.elements);
    projection.removedElementReferences = std::move(decision->difference.removedElementReferences);
  }

  if (beforeCommit) {
    if (auto checked = beforeCommit(projection); !checked) return std::unexpected(std::move(checked).error());
  }
  if (previous) snapshots_.erase(previous->snapshotID);
  BrowserPageSnapshotReference snapshot{invocationID_, target, frameID, loaderID, documentURL, {}};
  for (const auto& [identity, node] : assigned->nodes) snapshot.nodes.emplace(node.elementReference, node.reference);
  snapshots_.insert_or_assign(projection.snapshotID, std::move(snapshot));
  revisions_.insert_or_assign(target, BrowserPageRevisionState{projection.snapshotID, std::move(frameID),
                                                               std::move(loaderID), std::move(documentURL),
                                                               std::move(assigned->nodes),
                                                               std::move(assigned->orderedIdentities),
                                                               assigned->nextOrdinal});
  return projection;
}

BrowserProgramInvocationContext::Result<BrowserVisibleTextRegistration>
BrowserProgramInvocationContext::registerVisibleTextSnapshot(const BrowserPageTarget& target,
                                                             const BrowserPageFrame& mainFrame,
                                                             std::vector<BrowserVisibleTextCandidate> candidates) {
  const auto found = visibleTextRevisions_.find(target);
  const BrowserVisibleTextRevisionState* previous =
      found == visibleTextRevisions_.end() ? nullptr : &found->second;
  const BrowserVisibleTextRevisionState* sameDocument =
      previous && previous->mainFrame.document() == mainFrame.document() ? previous : nullptr;

  std::unordered_map<std::string, BrowserVisibleTextRevisionNode> nodes;
  BrowserVisibleTextRegistration registration;
  registration.elements.reserve(candidates.size());
  for (BrowserVisibleTextCandidate& candidate : candidates) {
    if (nodes.contains(candidate.identity)) {
      return std::unexpected(
          BrowserProgramFailure::pageSnapshotInvalid("Runtime.evaluate", "duplicate-visible-text-node-identity"));
    }
    const BrowserVisibleTextRevisionNode* seen =
        earlierNode(sameDocument ? &sameDocument->nodes : nullptr, candidate.identity);
    std::string elementReference = seen ? seen->elementReference : newPageStateIdentifier(kElementReferencePrefix);
    registration.elements.push_back(elementObject(candidate.semanticObject, elementReference));
    nodes.emplace(std::move(candidate.identity),
                  BrowserVisibleTextRevisionNode{std::move(elementReference), std::move(candidate.reference),
                                                 std::move(candidate.semanticObject)});
  }
  registration.snapshotID = newPageStateIdentifier(kVisibleTextSnapshotPrefix);

  if (previous) visibleTextSnapshots_.erase(previous->snapshotID);
  BrowserVisibleTextSnapshotReference snapshot{invocationID_, target, mainFrame, {}};
  for (const auto& [identity, node] : nodes) snapshot.nodes.emplace(node.elementReference, node.reference);
  visibleTextSnapshots_.insert_or_assign(registration.snapshotID, std::move(snapshot));
  visibleTextRevisions_.insert_or_assign(target,
                                         BrowserVisibleTextRevisionState{registration.snapshotID, mainFrame,
                                                                         std::move(nodes)});
  return registration;
}

}  // namespace browser_provider
