#include "app/computer_use/element_resolution/element_reference_resolver.hpp"

#include <algorithm>

#include "app/computer_use/accessibility_reader/element_facts.hpp"
#include "app/computer_use/element_model/element_digests.hpp"
#include "app/computer_use/element_resolution/retained_element_under_root.hpp"
#include "app/computer_use/window_resolution/target_window_record.hpp"

namespace wayfern {

namespace {

using ResolutionFailure = ComputerElementReferenceResolutionFailure;

// Whether anything but the index path could tell the element apart from others.
bool isDistinguishable(const ComputerElementReferenceDescriptor& descriptor) {
  return descriptor.retainedIdentity || descriptor.anchor.identifier || descriptor.anchor.labelRevision;
}

const platform::AccessibilityElement* liveElement(const std::optional<ComputerRetainedElementIdentity>& identity) {
  return identity ? MacOSComputerNativeElementIdentity::elementOf(*identity) : nullptr;
}

}  // namespace

MacOSComputerAccessibilityReader MacOSComputerElementReferenceResolver::callReader(
    std::uint32_t windowID, std::chrono::seconds budget, const std::stop_token& cancellation) const {
  MacOSComputerAccessibilityReader reader;
  reader.client = &parts_.client;
  reader.clock = &parts_.clock;
  reader.windowID = windowID;
  reader.deadline = parts_.clock.now() + budget;
  reader.includesTextSelection = true;
  reader.cancellation = cancellation;
  return reader;
}

ComputerElementReferenceResult MacOSComputerElementReferenceResolver::resolve(
    const ComputerElementReferenceDescriptor& descriptor, std::string_view reference, bool exact,
    const std::stop_token& cancellation) const {
  const auto record = readTargetWindow(parts_.windows, descriptor.windowID);
  if (!record) return std::unexpected(ResolutionFailure::inspectionFailed(record.error()));
  // The number now belongs to another process, or the process was started again.
  if (record->processID != descriptor.processID) {
    return std::unexpected(
        ResolutionFailure::of(ResolutionFailure::Case::unavailable, descriptor.windowID, std::string(reference)));
  }
  // A resolution reads, never acts: one look at the target, each fact asked of it once.
  const auto look = parts_.client.beginReadScope();
  Call call{descriptor, reference, exact, cancellation, std::nullopt};
  if (descriptor.retainedIdentity) {
    if (auto outcome = resolveRetained(call)) return std::move(*outcome);
  }
  if (auto outcome = resolveByPath(call, record->processID)) return std::move(*outcome);
  auto searched = resolveBySearch(call);
  // The search found nothing, but the element at the path was told apart: say what differed there.
  if (!searched && searched.error().kind == ResolutionFailure::Case::unavailable && call.pendingMismatch) {
    return std::unexpected(std::move(*call.pendingMismatch));
  }
  return searched;
}

MacOSComputerElementReferenceResolver::Outcome MacOSComputerElementReferenceResolver::resolveRetained(Call& call) const {
  const auto& stored = call.stored;
  const auto inspection = [](ComputerInspectFailure failure) {
    return Outcome{std::unexpected(ResolutionFailure::inspectionFailed(std::move(failure)))};
  };
  const auto reader = callReader(stored.windowID, kElementReadBudget, call.cancellation);
  const auto window =
      parts_.windowResolver.resolveWindowElement(reader.windowID, reader.deadline, reader.cancellation);
  if (!window) return inspection(window.error());
  const auto retained = retainedElementUnderRoot(*stored.retainedIdentity, stored.originalElementID, *window, reader);
  if (!retained) return inspection(retained.error());
  if (!*retained) return std::nullopt;
  const auto facts = readElementFacts(**retained, reader, parts_.pageScrollDirections);
  if (!facts) return inspection(facts.error());
  if (facts->role != stored.anchor.role || facts->subrole != stored.anchor.subrole) {
    auto mismatch = ResolutionFailure::of(ResolutionFailure::Case::identityMismatch, stored.windowID,
                                          std::string(call.reference));
    mismatch.fields = {"role", "subrole"};
    return Outcome{std::unexpected(std::move(mismatch))};
  }
  if (auto ready = reader.checkCancellationAndDeadline(); !ready) return inspection(ready.error());
  // The id stays the stored one, also when the element now sits at another position under its root.
  return Outcome{resolved(call, stored.originalElementID, *facts, stored.retainedIdentity)};
}

MacOSComputerElementReferenceResolver::Outcome MacOSComputerElementReferenceResolver::resolveByPath(
    Call& call, std::int32_t processID) const {
  const auto& stored = call.stored;
  const auto read = parts_.pathReader.read(stored.windowID, {stored.originalElementID}, std::nullopt, call.cancellation);
  if (!read) return Outcome{std::unexpected(ResolutionFailure::inspectionFailed(read.error()))};
  const auto paths = flattenTrees(read->candidates, read->rootCandidateIndices);
  const auto path = paths.find(stored.originalElementID.rawValue());
  if (path == paths.end()) return std::nullopt;
  const auto candidate = referenceDescriptor(path->second, stored.windowID, processID);
  if (!candidate) return std::nullopt;
  if (!descriptorMatches(*candidate, stored, call.exact)) {
    call.pendingMismatch = ResolutionFailure::of(ResolutionFailure::Case::identityMismatch, stored.windowID,
                                                 std::string(call.reference));
    call.pendingMismatch->fields = mismatchedFields(*candidate, stored);
    return std::nullopt;
  }
  const auto* element = liveElement(candidate->retainedIdentity);
  if (element == nullptr) return std::nullopt;
  const auto facts = readElementFacts(*element, callReader(stored.windowID, kElementReadBudget, call.cancellation),
                                      parts_.pageScrollDirections);
  if (!facts) return Outcome{std::unexpected(ResolutionFailure::inspectionFailed(facts.error()))};
  return Outcome{resolved(call, candidate->originalElementID, *facts, candidate->retainedIdentity)};
}

ComputerElementReferenceResult MacOSComputerElementReferenceResolver::resolveBySearch(Call& call) const {
  const auto& stored = call.stored;
  const auto fail = [&](ResolutionFailure::Case kind) {
    return std::unexpected(ResolutionFailure::of(kind, stored.windowID, std::string(call.reference)));
  };
  if (!isDistinguishable(stored)) return fail(ResolutionFailure::Case::unavailable);
  const auto reader = callReader(stored.windowID, kSearchBudget, call.cancellation);
  const auto tree = parts_.treeReader.read(stored.windowID, reader.deadline, call.cancellation);
  if (!tree) return std::unexpected(ResolutionFailure::inspectionFailed(tree.error()));
  std::vector<ComputerElementReferenceDescriptor> matches;
  for (const auto& [id, path] : flattenTrees(tree->candidates, tree->rootCandidateIndices)) {
    auto candidate = referenceDescriptor(path, stored.windowID, stored.processID);
    if (candidate && descriptorMatches(*candidate, stored, call.exact)) matches.push_back(std::move(*candidate));
  }
  if (tree->truncated && (!stored.retainedIdentity || matches.empty())) {
    return fail(ResolutionFailure::Case::resolutionIncomplete);
  }
  if (matches.empty()) return fail(ResolutionFailure::Case::unavailable);
  // The facts of a match, read again from its live element; nothing when the walk kept none.
  const auto factsOf = [&](const ComputerElementReferenceDescriptor& match) -> InspectResult<std::optional<MacOSComputerElementFacts>> {
    const auto* element = liveElement(match.retainedIdentity);
    if (element == nullptr) return std::optional<MacOSComputerElementFacts>{};
    FOUNDATION_TRY(facts, readElementFacts(*element, reader, parts_.pageScrollDirections));
    return std::optional{std::move(facts)};
  };
  const auto settle = [&](const ComputerElementReferenceDescriptor& match) -> std::optional<ComputerElementReferenceResult> {
    auto facts = factsOf(match);
    if (!facts) return std::unexpected(ResolutionFailure::inspectionFailed(std::move(facts).error()));
    if (!*facts) return std::nullopt;
    return resolved(call, match.originalElementID, **facts, match.retainedIdentity);
  };
  const auto own = std::ranges::find(matches, stored.originalElementID, &ComputerElementReferenceDescriptor::originalElementID);
  if (own != matches.end()) {
    if (auto outcome = settle(*own)) return std::move(*outcome);
  }
  if (matches.size() == 1) {
    if (auto outcome = settle(matches.front())) return std::move(*outcome);
    return fail(ResolutionFailure::Case::unavailable);
  }
  auto ambiguous = ResolutionFailure::of(ResolutionFailure::Case::ambiguous, stored.windowID, std::string(call.reference));
  for (const auto& match : matches) ambiguous.candidates.push_back(match.originalElementID);
  std::ranges::sort(ambiguous.candidates, {}, [](const ComputerAccessibilityElementID& id) { return id.rawValue(); });
  return std::unexpected(std::move(ambiguous));
}

ComputerElementReferenceResult MacOSComputerElementReferenceResolver::resolved(
    const Call& call, const ComputerAccessibilityElementID& elementID, const MacOSComputerElementFacts& facts,
    std::optional<ComputerRetainedElementIdentity> identity) const {
  const auto windowID = call.stored.windowID;
  if (call.exact && stateRevision(windowID, facts) != call.stored.stateRevision) {
    return std::unexpected(
        ResolutionFailure::of(ResolutionFailure::Case::elementChanged, windowID, std::string(call.reference)));
  }
  return ComputerElementReferenceResolution{elementID, elementSignature(windowID, elementID.rawValue(), facts),
                                            std::move(identity)};
}

InspectResult<ComputerElementReferenceDescriptor> MacOSComputerElementReferenceResolver::describe(
    std::uint32_t windowID, const ComputerAccessibilityElementID& elementID, const std::stop_token& cancellation) const {
  FOUNDATION_TRY(read, parts_.pathReader.read(windowID, {elementID}, std::nullopt, cancellation));
  const auto paths = flattenTrees(read.candidates, read.rootCandidateIndices);
  const auto path = paths.find(elementID.rawValue());
  auto descriptor = path == paths.end() ? std::nullopt : referenceDescriptor(path->second, windowID, read.processID);
  if (!descriptor) {
    ComputerInspectFailure failure(ComputerInspectFailure::Case::elementUnavailable, windowID);
    failure.elementID = elementID.rawValue();
    return std::unexpected(std::move(failure));
  }
  return std::move(*descriptor);
}

}  // namespace wayfern
