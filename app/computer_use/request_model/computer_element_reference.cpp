#include "app/computer_use/request_model/computer_element_reference.hpp"

#include "app/computer_use/request_model/computer_argument_checks.hpp"

namespace wayfern {

bool ComputerElementReferenceAnchor::matches(const ComputerElementReferenceAnchor& candidate,
                                             const ComputerElementReferenceAnchor& stored) {
  const bool sameRole = candidate.role == stored.role && candidate.subrole == stored.subrole;
  if (stored.identifier) return candidate.identifier == stored.identifier && sameRole;
  if (candidate.identifier) return false;
  return sameRole && candidate.labelRevision == stored.labelRevision &&
         candidate.ancestorRevisions == stored.ancestorRevisions;
}

bool ComputerElementReferenceDescriptor::isEqual(const ComputerElementReferenceDescriptor& candidate,
                                                 const ComputerElementReferenceDescriptor& stored) {
  if (candidate.windowID != stored.windowID || candidate.processID != stored.processID) return false;
  if (stored.retainedIdentity) {
    if (!candidate.retainedIdentity || !(*stored.retainedIdentity == *candidate.retainedIdentity)) return false;
    return candidate.anchor.role == stored.anchor.role && candidate.anchor.subrole == stored.anchor.subrole;
  }
  return ComputerElementReferenceAnchor::matches(candidate.anchor, stored.anchor);
}

using ResolutionFailure = ComputerElementReferenceResolutionFailure;

ResolutionFailure ResolutionFailure::of(Case kind, std::uint32_t windowID, std::string reference) {
  ResolutionFailure failure;
  failure.kind = kind;
  failure.windowID = windowID;
  failure.reference = std::move(reference);
  return failure;
}

ResolutionFailure ResolutionFailure::inspectionFailed(ComputerInspectFailure inspectFailure) {
  ResolutionFailure failure;
  failure.kind = Case::inspection;
  failure.inspection = std::move(inspectFailure);
  return failure;
}

std::string_view ResolutionFailure::code() const {
  switch (kind) {
    case Case::unavailable: return "elementIdUnavailable";
    case Case::identityMismatch: return "elementIdIdentityMismatch";
    case Case::ambiguous: return "elementIdAmbiguous";
    case Case::resolutionIncomplete: return "elementIdResolutionIncomplete";
    case Case::elementChanged: return "elementIdChanged";
    case Case::inspection: return "elementIdResolutionFailed";
  }
  return "elementIdResolutionFailed";
}

foundation::Json ResolutionFailure::jsonValue() const {
  foundation::JsonObject object{{"error", code()}};
  if (kind == Case::inspection) {
    if (inspection) object.emplace("cause", inspection->jsonValue());
    return foundation::Json(std::move(object));
  }
  object.emplace("windowId", windowID);
  object.emplace("elementId", reference);
  if (kind == Case::identityMismatch) object.emplace("mismatchedIdentityFields", stringArrayJSON(fields));
  if (kind == Case::ambiguous) {
    foundation::JsonArray ids;
    for (const auto& candidate : candidates) ids.emplace_back(candidate.rawValue());
    object.emplace("candidateElementIds", foundation::Json(std::move(ids)));
  }
  return foundation::Json(std::move(object));
}

}  // namespace wayfern

std::size_t std::hash<wayfern::ComputerElementReferenceDescriptor>::operator()(
    const wayfern::ComputerElementReferenceDescriptor& descriptor) const noexcept {
  std::size_t seed = 0;
  const auto combine = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
  const auto text = [](const std::optional<std::string>& value) { return value ? std::hash<std::string>{}(*value) + 1 : 0; };
  combine(descriptor.windowID);
  combine(static_cast<std::uint32_t>(descriptor.processID));
  combine(std::hash<std::string>{}(descriptor.originalElementID.rawValue()));
  combine(std::hash<std::string>{}(descriptor.stateRevision));
  combine(text(descriptor.anchor.identifier));
  combine(std::hash<std::string>{}(descriptor.anchor.role));
  combine(text(descriptor.anchor.subrole));
  combine(text(descriptor.anchor.labelRevision));
  for (const auto& revision : descriptor.anchor.ancestorRevisions) combine(std::hash<std::string>{}(revision));
  combine(descriptor.retainedIdentity ? descriptor.retainedIdentity->native->elementHash() + 1 : 0);
  return seed;
}
