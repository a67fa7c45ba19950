#include "browser_provider/element_actions/semantic_revalidation/fill_revalidation.hpp"

#include "browser_provider/element_actions/fill_control/fill_control_observation.hpp"
#include "browser_provider/element_actions/fill_control/fill_value_validation.hpp"
#include "browser_provider/locator/element_binding_frame/element_binding_frame.hpp"
#include "browser_provider/values/failure/step_failure.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Case = Failure::Case;

// The frame, the document and, for an element taken from a snapshot, its accessibility identity.
std::expected<void, Failure> revalidateElement(CorvaneZurireviDebuggerPageSession& session,
                                               const BrowserPageActionElementBinding& binding) {
  if (auto frame = verifyElementBindingFrame(session, binding); !frame) return frame;
  if (binding.resolutionKind != BrowserPageActionElementResolutionKind::snapshotReference) return {};
  auto identity = revalidateFillElementIdentity(session, binding);
  if (!identity) return std::unexpected(std::move(identity.error()));
  return {};
}

std::expected<void, Failure> sameControl(CorvaneZurireviDebuggerPageSession& session,
                                         const BrowserPageFillBinding& fill, std::string_view changedReason,
                                         bool validateValue) {
  if (auto element = revalidateElement(session, fill.element); !element) return element;
  auto observed = observeFillControl(session, fill.element.backendDOMNodeID, fill.element.frameScope);
  if (!observed) return std::unexpected(std::move(observed.error()));
  if (!(*observed == fill.control)) return std::unexpected(Failure::stalePageReference(std::string(changedReason)));
  if (validateValue && fill.mode == BrowserPageFillMode::replace) return validateFillValue(fill.value, *observed);
  return {};
}

}  // namespace

std::expected<BrowserPageFillAXElement, Failure> revalidateFillElementIdentity(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageActionElementBinding& binding) {
  auto answer = fetchPartialAXTree(session, binding);
  if (!answer) return std::unexpected(std::move(answer.error()));
  auto element = parseFillAXNodes(*answer, binding.backendDOMNodeID);
  if (!element) return element;
  if (element->accessibilityNodeID != binding.accessibilityNodeID || element->role != binding.role ||
      element->name != binding.name) {
    return std::unexpected(Failure::stalePageReference("fill-element-semantic-identity-changed"));
  }
  if (element->disabled) {
    return std::unexpected(
        Failure::pageFillFailed(BrowserPageFillFailureKind::disabled, "fresh accessibility state is disabled", false));
  }
  return element;
}

std::expected<BrowserPageFillControlBinding, Failure> revalidateFillControl(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageActionElementBinding& binding) {
  if (auto element = revalidateElement(session, binding); !element) return std::unexpected(std::move(element.error()));
  return observeFillControl(session, binding.backendDOMNodeID, binding.frameScope);
}

std::expected<void, Failure> revalidateApprovedFill(CorvaneZurireviDebuggerPageSession& session,
                                                    const BrowserPageFillBinding& fill,
                                                    const BrowserProgramActionApprovalRequest& approval) {
  auto checked = sameControl(session, fill, "fill-control-metadata-changed", true);
  if (checked || passesStepFailureUnchanged(checked.error())) return checked;
  const auto stale = Failure::actionApprovalStale(approval.method, approval.operationDigest, checked.error().code(),
                                                  fill.element.target.jsonValue());
  return std::unexpected(checked.error().replacingInnermostFailure(stale));
}

std::expected<void, Failure> revalidateFillBeforeBackgroundDispatch(CorvaneZurireviDebuggerPageSession& session,
                                                                    const BrowserPageFillBinding& fill) {
  auto checked = sameControl(session, fill, "fill-control-changed-before-background-dispatch", false);
  if (checked || passesStepFailureUnchanged(checked.error()) ||
      checked.error().innermostFailure().kind() == Case::pageFillFailed) {
    return checked;
  }
  const auto changed = Failure::pageFillFailed(
      BrowserPageFillFailureKind::targetChangedBeforeDispatch,
      "target changed before background input dispatch: " + checked.error().code(), false);
  return std::unexpected(checked.error().replacingInnermostFailure(changed));
}

}  // namespace browser_provider
