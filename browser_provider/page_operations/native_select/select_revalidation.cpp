#include "browser_provider/page_operations/native_select/select_revalidation.hpp"

#include "browser_provider/locator/element_binding_frame/element_binding_frame.hpp"
#include "browser_provider/element_actions/semantic_revalidation/select_accessibility_element.hpp"
#include "browser_provider/locator/element_objects/element_object_primitives.hpp"
#include "browser_provider/page_operations/native_select/select_control_observation.hpp"
#include "browser_provider/page_operations/native_select/select_option_resolution.hpp"
#include "browser_provider/values/failure/step_failure.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Case = Failure::Case;

// The control and the options the approved request resolves to now are the approved ones.
std::expected<void, Failure> sameSelection(CorvaneZurireviDebuggerPageSession& session,
                                           const BrowserPageSelectBinding& select, std::string_view changedReason) {
  auto observed = revalidateSelectControl(session, select.element);
  if (!observed) return std::unexpected(std::move(observed.error()));
  if (!(*observed == select.control)) {
    return std::unexpected(Failure::stalePageReference(std::string(changedReason)));
  }
  auto resolved = resolveRequestedSelectOptions(select.requestedOptions, observed->multiple, observed->options);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  if (*resolved != select.resolvedOptions) {
    return std::unexpected(Failure::stalePageReference(std::string(changedReason)));
  }
  return {};
}

}  // namespace

std::expected<BrowserPageSelectControlBinding, Failure> revalidateSelectControl(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageActionElementBinding& element) {
  if (auto frame = verifyElementBindingFrame(session, element); !frame) return std::unexpected(frame.error());
  if (element.resolutionKind == BrowserPageActionElementResolutionKind::snapshotReference) {
    if (auto identity = revalidateSelectElementIdentity(session, element); !identity) {
      return std::unexpected(std::move(identity.error()));
    }
  }
  return observeSelectControl(session, element.backendDOMNodeID, element.frameScope);
}

std::expected<void, Failure> revalidateApprovedSelect(CorvaneZurireviDebuggerPageSession& session,
                                                      const BrowserPageSelectBinding& select,
                                                      const BrowserProgramActionApprovalRequest& approval) {
  auto checked = sameSelection(session, select, "select-control-or-options-changed");
  if (checked) return checked;
  return std::unexpected(replaceStepFailure(
      checked.error(), Failure::actionApprovalStale(approval.method, approval.operationDigest, checked.error().code(),
                                                    select.element.target.jsonValue())));
}

std::expected<void, Failure> revalidateSelectBeforeBackgroundDispatch(CorvaneZurireviDebuggerPageSession& session,
                                                                      const BrowserPageSelectBinding& select) {
  auto checked = sameSelection(session, select, "select-control-changed-before-background-dispatch");
  if (checked) return checked;
  const auto changed = Failure::pageSelectFailed(
      BrowserPageSelectFailureKind::targetChangedBeforeDispatch,
      "target changed before background input dispatch: " + checked.error().code(), false, false, false);
  // A refusal of the selection's own passes as it is.
  return std::unexpected(replaceStepFailure(checked.error(), changed, Case::pageSelectFailed));
}

}  // namespace browser_provider
