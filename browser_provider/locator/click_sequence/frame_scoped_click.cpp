#include "browser_provider/locator/click_sequence/frame_scoped_click.hpp"

#include <cmath>
#include <exception>

#include "browser_provider/locator/click/click_page_checks.hpp"
#include "browser_provider/locator/click_sequence/click_failure_text.hpp"
#include "browser_provider/locator/click_sequence/click_target_revalidation.hpp"
#include "browser_provider/locator/element_objects/element_object_primitives.hpp"
#include "browser_provider/locator/frame_scope/verification/browser_locator_frame_verification.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Kind = BrowserPageClickFailureKind;

// The click's element objects, whose unusable resolution answer is a stale frame path with `reason`.
ElementObjectInstance frameClickObjects(std::string reason) {
  auto instance = clickElementObjects(true);
  instance.failure = [base = instance.failure, reason = std::move(reason)](ElementObjectStep step,
                                                                           std::string evidence) {
    return step == ElementObjectStep::resolution ? Failure::stalePageReference(reason)
                                                 : base(step, std::move(evidence));
  };
  return instance;
}

bool samePoint(BrowserPageClickPoint a, BrowserPageClickPoint b) {
  return std::abs(a.x - b.x) <= kFrameClickPointTolerance && std::abs(a.y - b.y) <= kFrameClickPointTolerance;
}

struct FramePreparation {
  BrowserPageClickPoint childPoint;
  BrowserLocatorFrameGeometry geometry;
};

std::expected<FramePreparation, Failure> prepareFrameClick(CorvaneZurireviDebuggerPageSession& session,
                                                           const ElementClickRequest& request,
                                                           const BrowserLocatorFrameScope& scope,
                                                           const ElementObject& element, bool& scrolled) {
  const auto& route = element.route;
  if (auto actionable = checkClickActionability(session, element.objectID, request.force, true, route);
      !actionable) {
    return std::unexpected(std::move(actionable.error()));
  }
  if (auto live = resolveTargetFrame(session, scope); !live) return std::unexpected(std::move(live.error()));
  // Sent is enough: the frame may have scrolled even when the answer never came.
  scrolled = true;
  (void)session.sendCommand("DOM.scrollIntoViewIfNeeded",
                            foundation::JsonObject{{"backendNodeId", request.binding.backendDOMNodeID}},
                            std::nullopt, {}, route);
  auto first = childFrameClickPoint(session, element.objectID, route);
  if (!first) return std::unexpected(std::move(first.error()));
  pauseBetweenReadings(session, request);
  auto second = childFrameClickPoint(session, element.objectID, route);
  if (!second) return std::unexpected(std::move(second.error()));
  if (!samePoint(*first, *second)) {
    return std::unexpected(Failure::stalePageReference("frame-locator-click-point-unstable"));
  }
  if (!request.force) {
    if (auto hit = verifyClickHitTarget(session, element.objectID, route, *second); !hit) {
      return std::unexpected(std::move(hit.error()));
    }
  }
  auto geometry = BrowserLocatorFrameGeometry::capture(session, scope, {second->x, second->y}, !request.force);
  if (!geometry) return std::unexpected(std::move(geometry.error()));
  return FramePreparation{*second, std::move(*geometry)};
}

std::expected<void, Failure> checkFreshObject(const FrameClickValidationContext& context,
                                              const ElementObject& element) {
  auto point = childFrameClickPoint(context.session, element.objectID, context.route);
  if (!point) return std::unexpected(std::move(point.error()));
  if (!samePoint(*point, context.childPoint)) {
    return std::unexpected(Failure::stalePageReference("frame-locator-click-point-changed-before-input"));
  }
  if (context.force) return {};
  return verifyClickHitTarget(context.session, element.objectID, context.route, context.childPoint);
}

}  // namespace

std::expected<void, Failure> validateFrameClickPoint(const FrameClickValidationContext& context) {
  auto& session = context.session;
  if (auto still = BrowserLocatorFrameGeometry::verifyAncestors(session, context.geometry); !still) return still;
  if (auto live = resolveTargetFrame(session, context.scope); !live) return live;
  auto element = resolveElementObject(session, frameClickObjects("frame-locator-click-validation-object-invalid"),
                                      context.binding.backendDOMNodeID, context.scope);
  if (!element) return std::unexpected(std::move(element.error()));
  auto validation = checkFreshObject(context, *element);
  auto release = releaseElementObject(session, clickElementObjects(context.scrolled), *element);
  if (!release) return validation;
  return std::unexpected(Failure::pageClickFailed(
      Kind::objectCleanupFailed,
      "validation=" + (validation ? std::string("passed") : clickFailureText(validation.error())) +
          "; cleanup=" + clickFailureText(*release),
      true, false));
}

std::expected<BrowserPageClickPoint, Failure> clickFrameScopedElement(CorvaneZurireviDebuggerPageSession& session,
                                                                      const ElementClickRequest& request,
                                                                      const BrowserLocatorFrameScope& scope) {
  const auto& binding = request.binding;
  if (auto frame = verifyElementBindingFrame(session, binding); !frame) return std::unexpected(frame.error());
  auto element = resolveElementObject(session, frameClickObjects("frame-locator-click-object-invalid"),
                                      binding.backendDOMNodeID, scope);
  if (!element) return std::unexpected(std::move(element.error()));

  const auto call = approvedClickCall(request);
  const auto unknownOutcome = [&](std::string reason) {
    return std::unexpected(
        Failure::outcomeUnknownAfterDispatch(call.method, call.operationDigest, std::move(reason), call.target));
  };
  bool scrolled = false;
  std::expected<FramePreparation, Failure> preparation;
  try {
    preparation = prepareFrameClick(session, request, scope, *element, scrolled);
  } catch (const std::exception&) {
    preparation = std::unexpected(
        Failure::pageClickFailed(Kind::geometryInvalid, "unexpected click preparation failure", scrolled, false));
  }
  auto release = releaseElementObject(session, clickElementObjects(scrolled), *element);
  if (!preparation) {
    const auto& failed = preparation.error();
    if (!scrolled && !release) return std::unexpected(failed);
    if (!release) return unknownOutcome(clickFailureText(failed));
    const auto both = "operation=" + clickFailureText(failed) + "; cleanup=" + clickFailureText(*release);
    if (scrolled) return unknownOutcome(both);
    return std::unexpected(Failure::pageClickFailed(Kind::objectCleanupFailed, both, false, false));
  }
  if (release) return unknownOutcome(clickFailureText(*release));

  const FrameClickValidationContext context{
      session, preparation->geometry, scope, binding, element->route, preparation->childPoint, request.force, true};
  const BrowserPageClickPoint point{preparation->geometry.point.x, preparation->geometry.point.y};
  auto sent = dispatchMouseClick(session, call, request.clickCount,
                                 [&context] { return validateFrameClickPoint(context); }, point);
  if (!sent) return unknownOutcome(clickFailureText(sent.error()));
  return point;
}

}  // namespace browser_provider
