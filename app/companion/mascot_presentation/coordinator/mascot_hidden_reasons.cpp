#include "app/companion/mascot_presentation/coordinator/mascot_hidden_reasons.hpp"

#include <variant>

namespace wayfern {

SurfaceHiddenReason hiddenReasonForUnavailableTarget(const MascotTargetUnavailableReason& reason) {
  using Reason = MascotTargetUnavailableReason;
  if (std::holds_alternative<Reason::frontmostApplicationExcluded>(reason.value) ||
      std::holds_alternative<Reason::frontmostApplicationHasNoEligibleWindow>(reason.value) ||
      std::holds_alternative<Reason::activeSpaceHasNoEligibleWindow>(reason.value)) {
    return SurfaceHiddenReason::targetNotEligible;
  }
  if (std::holds_alternative<Reason::targetMinimized>(reason.value)) return SurfaceHiddenReason::targetMinimized;
  return SurfaceHiddenReason::targetUnavailable;
}

SurfaceHiddenReason hiddenReasonForSurfaceIssue(const MascotSurfaceIssue& issue) {
  using Issue = MascotSurfaceIssue;
  if (std::holds_alternative<Issue::snapshot>(issue.value)) return SurfaceHiddenReason::targetEvidenceConflict;
  if (std::holds_alternative<Issue::coordination>(issue.value)) return SurfaceHiddenReason::coordinationFailure;
  if (std::holds_alternative<Issue::overlayPresentation>(issue.value)) {
    return SurfaceHiddenReason::presentationFailure;
  }
  return SurfaceHiddenReason::targetUnavailable;
}

}  // namespace wayfern
