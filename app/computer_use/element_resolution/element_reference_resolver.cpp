#include "app/computer_use/element_resolution/element_reference_resolver.hpp"

#include "app/computer_use/accessibility_reader/element_facts.hpp"
#include "app/computer_use/element_model/element_digests.hpp"

namespace wayfern {

namespace {

using ResolutionFailure = ComputerElementReferenceResolutionFailure;

// A walk's node for the element: its facts, its live element retained, no descendant texts read.
MacOSComputerSemanticCandidate candidateNode(std::string id, platform::AccessibilityElement element,
                                             MacOSComputerElementFacts facts) {
  MacOSComputerSemanticCandidate node;
  node.source.id = std::move(id);
  node.source.retainedIdentity = MacOSComputerNativeElementIdentity::retaining(std::move(element));
  node.source.facts = std::move(facts);
  return node;
}

// Whether anything but the index path could tell the element apart from its neighbours.
bool isDistinguishable(const ComputerElementReferenceDescriptor& descriptor) {
  return descriptor.retainedIdentity || descriptor.anchor.identifier || descriptor.anchor.labelRevision;
}

}  // namespace

MacOSComputerAccessibilityReader MacOSComputerElementReferenceResolver::reader(std::uint32_t windowID,
                                                                               const std::stop_token& cancellation) const {
  MacOSComputerAccessibilityReader result;
  result.client = &client_;
  result.clock = &clock_;
  result.windowID = windowID;
  result.deadline = clock_.now() + kReadBudget;
  result.includesTextSelection = true;
  result.cancellation = cancellation;
  return result;
}

InspectResult<MacOSComputerElementReferenceResolver::Described> MacOSComputerElementReferenceResolver::describeAtPath(
    std::int32_t processID, const ComputerAccessibilityElementID& elementID,
    const MacOSComputerAccessibilityReader& reader) const {
  FOUNDATION_TRY(window, windows_.resolveWindowElement(processID, reader));
  MacOSComputerSemanticPath path;
  std::vector<MacOSComputerSemanticCandidate> ancestors;
  const auto& indices = elementID.childIndices();
  // Every prefix of the path is an ancestor; the whole path is the element.
  for (std::size_t length = 0; length <= indices.size(); ++length) {
    const ComputerAccessibilityElementID prefix(elementID.root(),
                                                std::vector<std::int64_t>(indices.begin(), indices.begin() + length));
    FOUNDATION_TRY(element, paths_.resolve(prefix, window, processID, reader));
    FOUNDATION_TRY(facts, readElementFacts(element, reader, pageScrollDirections_));
    auto node = candidateNode(prefix.rawValue(), std::move(element), std::move(facts));
    if (length < indices.size()) {
      ancestors.push_back(std::move(node));
    } else {
      path.target = std::move(node);
    }
  }
  path.ancestors = MacOSComputerSemanticAncestors(ancestors);
  COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
  auto descriptor = referenceDescriptor(path, reader.windowID, processID);
  if (!descriptor) return std::unexpected(reader.failure(ComputerInspectFailure::Case::elementUnavailable));
  return Described{std::move(*descriptor), path.target.source.facts};
}

InspectResult<ComputerElementReferenceDescriptor> MacOSComputerElementReferenceResolver::describe(
    std::uint32_t windowID, std::int32_t processID, const ComputerAccessibilityElementID& elementID,
    const std::stop_token& cancellation) const {
  FOUNDATION_TRY(described, describeAtPath(processID, elementID, reader(windowID, cancellation)));
  return std::move(described.descriptor);
}

ComputerElementReferenceResult MacOSComputerElementReferenceResolver::resolve(
    const ComputerElementReferenceDescriptor& descriptor, std::string_view reference, bool exact,
    const std::stop_token& cancellation) const {
  const auto fail = [&](ResolutionFailure::Case kind) {
    return std::unexpected(ResolutionFailure::of(kind, descriptor.windowID, std::string(reference)));
  };
  const auto read = reader(descriptor.windowID, cancellation);
  auto described = describeAtPath(descriptor.processID, descriptor.originalElementID, read);
  if (!described) {
    const auto kind = described.error().kind;
    // The window is no longer the process's: the reference names nothing that exists.
    if (kind == ComputerInspectFailure::Case::windowUnavailable) return fail(ResolutionFailure::Case::unavailable);
    if (kind != ComputerInspectFailure::Case::elementUnavailable) {
      return std::unexpected(ResolutionFailure::inspectionFailed(std::move(described).error()));
    }
  } else if (descriptorMatches(described->descriptor, descriptor, exact)) {
    if (exact && described->descriptor.stateRevision != descriptor.stateRevision) {
      return fail(ResolutionFailure::Case::elementChanged);
    }
    const auto& id = descriptor.originalElementID;
    return ComputerElementReferenceResolution{
        id, elementSignature(descriptor.windowID, id.rawValue(), described->facts),
        described->descriptor.retainedIdentity};
  }
  if (isDistinguishable(descriptor)) return fail(ResolutionFailure::Case::resolutionIncomplete);
  if (described) {
    auto mismatch = ResolutionFailure::of(ResolutionFailure::Case::identityMismatch, descriptor.windowID,
                                          std::string(reference));
    mismatch.fields = mismatchedFields(described->descriptor, descriptor);
    return std::unexpected(std::move(mismatch));
  }
  return fail(ResolutionFailure::Case::unavailable);
}

}  // namespace wayfern
