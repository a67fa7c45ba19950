#include "browser_provider/locator/click_sequence/element_click_sequence.hpp"

#include <exception>

#include "browser_provider/locator/click/click_object_release.hpp"
#include "browser_provider/locator/click/click_page_checks.hpp"
#include "browser_provider/locator/click_sequence/frame_scoped_click.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Kind = BrowserPageClickFailureKind;

// Everything between resolving the element's object and releasing it; `scrolled` turns true once the
// scroll command was answered.
std::expected<BrowserPageClickPoint, Failure> prepareClick(CorvaneZurireviDebuggerPageSession& session,
                                                           const ElementClickRequest& request,
                                                           const std::string& objectID, bool& scrolled) {
  const auto& binding = request.binding;
  if (auto actionable = checkClickActionability(session, objectID, request.force, false, std::nullopt);
      !actionable) {
    return std::unexpected(std::move(actionable.error()));
  }
  auto scrolling = session.sendCommand("DOM.scrollIntoViewIfNeeded",
                                       foundation::JsonObject{{"backendNodeId", binding.backendDOMNodeID}});
  if (!scrolling) return std::unexpected(std::move(scrolling.error()));
  scrolled = true;
  auto first = readContentQuads(session, binding.backendDOMNodeID);
  if (!first) return std::unexpected(std::move(first.error()));
  pauseBetweenReadings(session, request);
  auto second = readContentQuads(session, binding.backendDOMNodeID);
  if (!second) return std::unexpected(std::move(second.error()));
  if (!contentQuadsEqual(*first, *second)) {
    return std::unexpected(Failure::pageClickFailed(
        Kind::notVisibleOrStable, "content quads changed during the fixed stability observation", scrolled, false));
  }
  auto viewport = readCSSViewportSize(session);
  if (!viewport) return std::unexpected(std::move(viewport.error()));
  auto point = clickablePointInViewport(*second, *viewport);
  if (!point) return point;
  if (!request.force) {
    if (auto hit = verifyClickHitTarget(session, objectID, std::nullopt, *point); !hit) {
      return std::unexpected(std::move(hit.error()));
    }
  }
  // The last page read before the release: input goes to the document that was approved or to none.
  auto mainFrame = fetchFrameTree(session);
  if (!mainFrame) return std::unexpected(std::move(mainFrame.error()));
  if (*mainFrame != binding.mainFrame) {
    return std::unexpected(Failure::actionApprovalStale(request.approval.method, request.approval.operationDigest,
                                                        "page-document-changed-before-input-dispatch",
                                                        binding.target.jsonValue()));
  }
  return point;
}

}  // namespace

ApprovedClickCall approvedClickCall(const ElementClickRequest& request) {
  return {request.approval.method, request.approval.operationDigest, request.binding.target.jsonValue()};
}

void pauseBetweenReadings(CorvaneZurireviDebuggerPageSession& session, const ElementClickRequest& request) {
  if (request.pause) {
    request.pause(kClickStabilityPause);
  } else {
    pauseOnClock(session.clock(), kClickStabilityPause);
  }
}

std::expected<BrowserPageClickPoint, Failure> clickActionElement(CorvaneZurireviDebuggerPageSession& session,
                                                                 const ElementClickRequest& request) {
  if (request.binding.frameScope) return clickFrameScopedElement(session, request, *request.binding.frameScope);
  auto objectID = resolveClickObject(session, request.binding.backendDOMNodeID);
  if (!objectID) return std::unexpected(std::move(objectID.error()));
  bool scrolled = false;
  std::expected<BrowserPageClickPoint, Failure> preparation;
  try {
    preparation = prepareClick(session, request, *objectID, scrolled);
  } catch (const std::exception&) {
    preparation = std::unexpected(
        Failure::pageClickFailed(Kind::geometryInvalid, "unexpected click preparation failure", scrolled, false));
  }
  auto point = combineClickPreparation(std::move(preparation), releaseClickObject(session, *objectID, scrolled, {}));
  if (!point) return point;
  if (auto sent = dispatchMouseClick(session, approvedClickCall(request), request.clickCount, {}, *point); !sent) {
    return std::unexpected(std::move(sent.error()));
  }
  return point;
}

}  // namespace browser_provider
