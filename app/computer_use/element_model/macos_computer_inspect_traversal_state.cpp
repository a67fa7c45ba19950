#include "app/computer_use/element_model/macos_computer_inspect_traversal_state.hpp"

#include "app/computer_use/element_model/element_roles.hpp"

namespace wayfern {
namespace {

using Kind = MacOSComputerContentKind;

Kind candidateOf(Kind::Candidate candidate) { return {Kind::Case::candidate, candidate, {}}; }
Kind textsFor(Kind::Case owner, std::vector<std::string> texts) { return {owner, Kind::Candidate::owner, std::move(texts)}; }

}  // namespace

MacOSComputerContentKind MacOSComputerContentKind::of(const MacOSComputerElementFacts& facts, bool hasTextOwner,
                                                      bool hasActionableTextOwner) {
  std::vector<std::string> texts = textParts(facts);
  const bool meaningful = hasMeaningfulAction(facts);
  const bool acts = !facts.actionNames.empty();
  const bool settableValue = hasAttribute(facts, "AXValue");
  const std::string& role = facts.role;
  if (isDecorativeListMarker(role, texts, meaningful)) return {};
  if (isScrollContainerRole(role)) return candidateOf(Candidate::reset);
  if (role == "AXRow") return candidateOf(Candidate::owner);
  if (role == "AXCell") {
    if (acts || settableValue) return candidateOf(Candidate::owner);
    if (hasTextOwner) return textsFor(Case::textsForTextOwner, std::move(texts));
    if (texts.empty()) return {};
    return candidateOf(Candidate::owner);
  }
  if (isTextRole(role) && !meaningful) {
    if (hasActionableTextOwner) {
      if (role == "AXImage" && texts.empty()) texts.emplace_back("contains unlabeled image");
      return textsFor(Case::textsForActionableTextOwner, std::move(texts));
    }
    if (!acts && hasTextOwner && !texts.empty()) return textsFor(Case::textsForTextOwner, std::move(texts));
  }
  if (!isTextInputRole(role) && !isControlRole(role)) {
    if (facts.subrole == std::optional<std::string>("AXSearchField")) return candidateOf(Candidate::owner);
    if (!acts && !settableValue) {
      if (isIndicatorRole(role)) return candidateOf(Candidate::reset);
      if (isGroupOrDialog(facts)) return candidateOf(Candidate::passThrough);
      if (isTextRole(role) && !texts.empty()) return candidateOf(Candidate::reset);
      return {};
    }
  }
  return candidateOf(Candidate::owner);
}

bool MacOSComputerInspectTraversalState::admit(std::chrono::steady_clock::time_point now) {
  if (coverageStopReason == ComputerSearchCoverageStopReason::timeBudgetReached ||
      coverageStopReason == ComputerSearchCoverageStopReason::traversalLimitReached) {
    return false;
  }
  if (now >= deadline) {
    truncated = true;
    coverageStopReason = ComputerSearchCoverageStopReason::timeBudgetReached;
    return false;
  }
  if (visitedNodeCount >= kMaximumVisitedNodes) {
    truncated = true;
    coverageStopReason = ComputerSearchCoverageStopReason::traversalLimitReached;
    return false;
  }
  ++visitedNodeCount;
  return true;
}

MacOSComputerInspectTraversalState::Visit MacOSComputerInspectTraversalState::visit(
    const MacOSComputerVisitedElement& element, const std::string& elementID, const MacOSComputerTraversalContext& context) {
  if (!element.facts) return {context, std::nullopt};
  const MacOSComputerElementFacts& facts = *element.facts;
  const MacOSComputerContentKind kind = MacOSComputerContentKind::of(facts, context.textOwnerIndex.has_value(),
                                                                     context.actionableTextOwnerIndex.has_value());
  switch (kind.kind) {
    case MacOSComputerContentKind::Case::notKept: return {context, std::nullopt};
    case MacOSComputerContentKind::Case::textsForTextOwner:
      if (context.textOwnerIndex) appendDescendantText(kind.texts, *context.textOwnerIndex);
      return {context, std::nullopt};
    case MacOSComputerContentKind::Case::textsForActionableTextOwner:
      if (context.actionableTextOwnerIndex) appendDescendantText(kind.texts, *context.actionableTextOwnerIndex);
      return {context, std::nullopt};
    case MacOSComputerContentKind::Case::candidate: break;
  }
  const auto index = static_cast<std::int64_t>(candidates.size());
  candidates.push_back({element.retainedIdentity, elementID, facts, element.frame, element.visibleFrame,
                        element.exposesBounds, element.visibility, {}, {}, false});
  if (context.semanticParentIndex) {
    candidates[static_cast<std::size_t>(*context.semanticParentIndex)].childIndices.push_back(index);
  } else {
    rootCandidateIndices.push_back(index);
  }
  MacOSComputerTraversalContext children{index, std::nullopt, std::nullopt};
  switch (kind.candidate) {
    case MacOSComputerContentKind::Candidate::owner:
      children.textOwnerIndex = index;
      children.actionableTextOwnerIndex = hasMeaningfulAction(facts) ? std::optional(index) : context.actionableTextOwnerIndex;
      break;
    case MacOSComputerContentKind::Candidate::passThrough:
      children.textOwnerIndex = context.textOwnerIndex;
      children.actionableTextOwnerIndex = context.actionableTextOwnerIndex;
      break;
    case MacOSComputerContentKind::Candidate::reset: break;
  }
  return {children, index};
}

void MacOSComputerInspectTraversalState::appendDescendantText(const std::vector<std::string>& texts,
                                                              std::int64_t candidateIndex) {
  if (candidateIndex < 0 || static_cast<std::size_t>(candidateIndex) >= candidates.size()) return;
  auto& owner = candidates[static_cast<std::size_t>(candidateIndex)].descendantText;
  owner.insert(owner.end(), texts.begin(), texts.end());
}

}  // namespace wayfern
