#include "browser_provider/locator/click_sequence/click_target_revalidation.hpp"

#include "browser_provider/locator/frame_scope/routing/browser_locator_frame_routing.hpp"
#include "browser_provider/locator/frame_scope/routing/frame_locator_failure.hpp"
#include "browser_provider/locator/frame_scope/verification/browser_locator_frame_verification.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/values/failure/step_failure.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Case = Failure::Case;

// The identity checks of both mappings.
std::expected<void, Failure> checkTarget(CorvaneZurireviDebuggerPageSession& session,
                                         const BrowserPageActionElementBinding& binding) {
  if (auto frame = verifyElementBindingFrame(session, binding); !frame) return frame;
  if (binding.resolutionKind != BrowserPageActionElementResolutionKind::snapshotReference) return {};
  auto identity = verifyClickElementSemanticIdentity(session, binding);
  if (!identity) return std::unexpected(std::move(identity.error()));
  return {};
}

bool passesUnchanged(const Failure& failure) {
  return passesStepFailureUnchanged(failure) || failure.innermostFailure().kind() == Case::pageClickFailed;
}

}  // namespace

std::expected<BrowserPageActionElementBinding, Failure> revalidateElementBinding(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageActionElementBinding& binding,
    bool refreshMainFrame) {
  auto revalidated = binding;
  if (refreshMainFrame) {
    auto mainFrame = fetchFrameTree(session);
    if (!mainFrame) return std::unexpected(std::move(mainFrame.error()));
    if (mainFrame->frameID != binding.mainFrame.frameID || mainFrame->loaderID != binding.mainFrame.loaderID) {
      return std::unexpected(Failure::documentChanged());
    }
    revalidated.mainFrame.url = mainFrame->url;
  } else if (auto frame = verifyElementBindingFrame(session, binding); !frame) {
    return std::unexpected(std::move(frame.error()));
  }
  if (binding.resolutionKind == BrowserPageActionElementResolutionKind::snapshotReference) {
    auto identity = verifyClickElementSemanticIdentity(session, revalidated);
    if (!identity) return std::unexpected(std::move(identity.error()));
  }
  return revalidated;
}

std::expected<BrowserPageClickAXElement, Failure> verifyClickElementSemanticIdentity(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageActionElementBinding& binding) {
  BrowserLocatorFrameRoute route;
  if (const auto& scope = binding.frameScope) {
    if (scope->entries.empty()) return staleFrameLocator("frame-locator-empty-path");
    auto resolved = resolveFrameRoute(session, *scope, scope->entries.size() - 1);
    if (!resolved) return std::unexpected(std::move(resolved.error()));
    route = std::move(*resolved);
  }
  auto answer = session.sendCommand(
      "Accessibility.getPartialAXTree",
      foundation::JsonObject{{"backendNodeId", binding.backendDOMNodeID}, {"fetchRelatives", false}}, std::nullopt,
      {}, route);
  if (!answer) return std::unexpected(std::move(answer.error()));
  auto element = readRequestedAXNode(*answer, binding.backendDOMNodeID);
  if (!element) return element;
  if (element->accessibilityNodeID != binding.accessibilityNodeID || element->role != binding.role ||
      element->name != binding.name) {
    return std::unexpected(Failure::stalePageReference("click-element-semantic-identity-changed"));
  }
  if (element->disabled) {
    return std::unexpected(Failure::pageClickFailed(BrowserPageClickFailureKind::disabled,
                                                    "fresh accessibility state is disabled", false, false));
  }
  return element;
}

std::expected<void, Failure> revalidateClickTarget(CorvaneZurireviDebuggerPageSession& session,
                                                   const BrowserPageActionElementBinding& binding,
                                                   const BrowserProgramActionApprovalRequest& approval) {
  auto checked = checkTarget(session, binding);
  if (checked || passesUnchanged(checked.error())) return checked;
  return std::unexpected(checked.error().replacingInnermostFailure(Failure::actionApprovalStale(
      approval.method, approval.operationDigest, checked.error().code(), binding.target.jsonValue())));
}

std::expected<void, Failure> revalidateClickTargetBeforeBackgroundDispatch(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageActionElementBinding& binding) {
  auto checked = checkTarget(session, binding);
  if (checked || passesUnchanged(checked.error())) return checked;
  return std::unexpected(checked.error().replacingInnermostFailure(Failure::pageClickFailed(
      BrowserPageClickFailureKind::notVisibleOrStable,
      "target changed before background input dispatch: " + checked.error().code(), false, false)));
}

}  // namespace browser_provider
