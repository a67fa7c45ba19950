#include "browser_provider/element_actions/semantic_revalidation/press_revalidation.hpp"

#include "browser_provider/locator/element_binding_frame/element_binding_frame.hpp"
#include "browser_provider/locator/element_objects/element_object_primitives.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/values/failure/step_failure.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;

std::expected<void, Failure> checkElement(CorvaneZurireviDebuggerPageSession& session,
                                          const BrowserPageActionElementBinding& binding) {
  if (auto frame = verifyElementBindingFrame(session, binding); !frame) return frame;
  if (binding.resolutionKind != BrowserPageActionElementResolutionKind::snapshotReference) return {};
  auto identity = verifyPressElementSemanticIdentity(session, binding);
  if (!identity) return std::unexpected(std::move(identity.error()));
  return {};
}

// The bound document is the tab's, and an element target is still the element bound.
std::expected<void, Failure> checkPressTarget(CorvaneZurireviDebuggerPageSession& session,
                                              const BrowserPagePressBinding& press) {
  if (const auto* element = std::get_if<BrowserPageActionElementBinding>(&press.pressTarget)) {
    return checkElement(session, *element);
  }
  auto mainFrame = fetchFrameTree(session);
  if (!mainFrame) return std::unexpected(std::move(mainFrame.error()));
  if (*mainFrame != press.sourceDocument()) return std::unexpected(Failure::documentChanged());
  return {};
}

}  // namespace

std::expected<BrowserPagePressAXElement, Failure> verifyPressElementSemanticIdentity(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageActionElementBinding& binding) {
  auto answer = fetchPartialAXTree(session, binding);
  if (!answer) return std::unexpected(std::move(answer.error()));
  auto element = parsePressAXNodes(*answer, binding.backendDOMNodeID);
  if (!element) return element;
  if (element->accessibilityNodeID != binding.accessibilityNodeID || element->role != binding.role ||
      element->name != binding.name) {
    return std::unexpected(Failure::stalePageReference("press-element-semantic-identity-changed"));
  }
  if (element->disabled) {
    return std::unexpected(Failure::pagePressFailed(BrowserPagePressFailureKind::disabled,
                                                    "fresh accessibility state is disabled", false, false));
  }
  return element;
}

std::expected<BrowserPageActionElementBinding, Failure> revalidatePressTarget(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageActionElementBinding& binding) {
  if (auto checked = checkElement(session, binding); !checked) return std::unexpected(std::move(checked.error()));
  return binding;
}

std::expected<void, Failure> confirmPressApprovalCurrent(CorvaneZurireviDebuggerPageSession& session,
                                                         const BrowserPagePressBinding& press,
                                                         const BrowserProgramActionApprovalRequest& approval) {
  auto checked = checkPressTarget(session, press);
  if (checked) return {};
  auto stale = Failure::actionApprovalStale(approval.method, approval.operationDigest, checked.error().code(),
                                            press.target.jsonValue());
  return std::unexpected(replaceStepFailure(checked.error(), std::move(stale), Failure::Case::pagePressFailed));
}

std::expected<void, Failure> confirmPressTargetBeforeDispatch(CorvaneZurireviDebuggerPageSession& session,
                                                              const BrowserPagePressBinding& press) {
  auto checked = checkPressTarget(session, press);
  if (checked) return {};
  auto changed = Failure::pagePressFailed(BrowserPagePressFailureKind::targetChangedBeforeDispatch,
                                          "target changed before background input dispatch: " + checked.error().code(),
                                          false, false);
  return std::unexpected(replaceStepFailure(checked.error(), std::move(changed), Failure::Case::pagePressFailed));
}

}  // namespace browser_provider
