#include "app/home_settings/permission_guide/policy/permission_guide_snapshot_presentation_failure.hpp"

#include "foundation/text/failure_text.hpp"

namespace wayfern {
namespace {

std::string presentationEvidenceSources(const std::vector<WindowEvidence>& evidence) {
  std::string sources = "[";
  for (const auto& item : evidence) {
    if (sources.size() > 1) sources += ", ";
    sources += foundation::caseName(item.source);
  }
  return sources + "]";
}

std::string presentationUnavailableReasonName(const WindowFactUnavailableReason& reason) {
  return std::visit(CaseVisitor{
                        [](const WindowFactUnavailableReason::permissionDenied& denied) {
                          return "permissionDenied(" + std::string(foundation::caseName(denied.source)) + ")";
                        },
                        [](const WindowFactUnavailableReason::sourceFailed& failed) {
                          return "sourceFailed(" + std::string(foundation::caseName(failed.source)) + ")";
                        },
                        [](const WindowFactUnavailableReason::sourceUnavailable& unavailable) {
                          return "sourceUnavailable(" + std::string(foundation::caseName(unavailable.source)) + ")";
                        },
                        [](const WindowFactUnavailableReason::notObserved&) { return std::string("notObserved"); },
                        [](const WindowFactUnavailableReason::targetClosed&) { return std::string("targetClosed"); },
                    },
                    reason.value);
}

}  // namespace

std::string PermissionGuideSnapshotPresentationFailure::describe() const {
  using Failure = PermissionGuideSnapshotPresentationFailure;
  const auto text = std::visit(CaseVisitor{
                                   [](const Failure::factConflict& conflict) {
                                     return foundation::FailureText("factConflict")
                                         .raw("kind", foundation::caseName(conflict.kind))
                                         .unsignedInteger("windowID", conflict.identity.windowID)
                                         .integer("processID", conflict.identity.processID)
                                         .raw("sources", presentationEvidenceSources(conflict.evidence));
                                   },
                                   [](const Failure::factUnavailable& unavailable) {
                                     return foundation::FailureText("factUnavailable")
                                         .raw("kind", foundation::caseName(unavailable.kind))
                                         .unsignedInteger("windowID", unavailable.identity.windowID)
                                         .integer("processID", unavailable.identity.processID)
                                         .raw("reason", presentationUnavailableReasonName(unavailable.reason))
                                         .raw("sources", presentationEvidenceSources(unavailable.evidence));
                                   },
                               },
                               value);
  return text.qualified("PermissionGuideSnapshotPresentationFailure");
}

}  // namespace wayfern
