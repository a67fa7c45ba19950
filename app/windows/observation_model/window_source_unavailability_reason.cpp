#include "app/windows/observation_model/window_source_unavailability_reason.hpp"

#include "app/windows/observation_model/observation_cases.hpp"

namespace wayfern {

namespace {

using SemanticFailure = WindowSystemSemanticSnapshotFailure;
using Capability = WindowManagementSystemCapability;

// Whether a capability the sample relies on can explain a failure of `fact`.
bool capabilityFits(Capability capability, WindowSystemSemanticFact fact) {
  switch (capability) {
    case Capability::windowSpaceMembership:
      return true;
    case Capability::windowFullscreenClassification:
      return fact == WindowSystemSemanticFact::fullscreen;
    case Capability::desktopSpaceTransition:
      return fact == WindowSystemSemanticFact::desktopSpaceTransitionPhase;
  }
  return false;
}

bool plainFailureFits(SemanticFailure::Plain failure, WindowSystemSemanticFact fact) {
  using Plain = SemanticFailure::Plain;
  switch (failure) {
    case Plain::windowHasNoAssociatedSpace:
    case Plain::spaceMembershipChangedDuringSample:
    case Plain::spaceMembershipPayloadInvalid:
    case Plain::spaceMembershipQueryUnavailable:
      return true;
    case Plain::unrecognizedWindowSpaceClassification:
    case Plain::windowFullscreenClassificationQueryUnavailable:
    case Plain::windowFullscreenClassificationQueryFailed:
      return fact == WindowSystemSemanticFact::fullscreen;
    case Plain::desktopSpaceTransitionQueryUnavailable:
    case Plain::desktopSpaceTransitionPayloadInvalid:
      return fact == WindowSystemSemanticFact::desktopSpaceTransitionPhase;
  }
  return false;
}

bool semanticFailureFits(const SemanticFailure& failure, WindowSystemSemanticFact fact) {
  return std::visit(
      CaseVisitor{
          [&](const SemanticFailure::capabilityUnavailable& c) { return capabilityFits(c.capability, fact); },
          [&](const SemanticFailure::capabilityContractMismatch& c) { return capabilityFits(c.capability, fact); },
          [&](const SemanticFailure::capabilityInvocationFailed& c) { return capabilityFits(c.capability, fact); },
          [&](const SemanticFailure::capabilityInvocationStatusUnknown& c) {
            return capabilityFits(c.capability, fact);
          },
          [](const SemanticFailure::windowHasMultipleAssociatedSpaces&) { return true; },
          [&](SemanticFailure::Plain plain) { return plainFailureFits(plain, fact); },
      },
      failure.value);
}

}  // namespace

WindowEvidenceSource WindowSourceUnavailabilityReason::requiredSource() const {
  return std::visit(
      CaseVisitor{
          [](const observationStreamEnded& reason) { return reason.source; },
          [](const windowServerFieldUnavailable&) { return WindowEvidenceSource::windowServer; },
          [](const windowServerGeometryNormalizationFailed&) { return WindowEvidenceSource::windowServer; },
          [](const systemSemanticSnapshot&) { return WindowEvidenceSource::displaySystem; },
          [](const windowServerRecordMissing&) { return WindowEvidenceSource::windowServer; },
      },
      value);
}

bool WindowSourceUnavailabilityReason::pertainsTo(WindowObservedFactKind kind) const {
  using Kind = WindowObservedFactKind;
  return std::visit(CaseVisitor{
                        [](const observationStreamEnded&) { return true; },
                        [kind](const windowServerFieldUnavailable& reason) {
                          return reason.field == WindowServerRecordField::isOnScreen && kind == Kind::visibility;
                        },
                        [kind](const windowServerGeometryNormalizationFailed&) { return kind == Kind::geometry; },
                        [kind](const systemSemanticSnapshot& reason) {
                          const Kind factKind =
                              reason.fact == WindowSystemSemanticFact::fullscreen ? Kind::fullscreen : Kind::spacePhase;
                          return kind == factKind && semanticFailureFits(reason.failure, reason.fact);
                        },
                        [kind](const windowServerRecordMissing&) {
                          return kind == Kind::geometry || kind == Kind::lifecycle || kind == Kind::visibility;
                        },
                    },
                    value);
}

}  // namespace wayfern
