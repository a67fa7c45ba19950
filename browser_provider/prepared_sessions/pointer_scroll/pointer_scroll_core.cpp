#include "browser_provider/prepared_sessions/pointer_scroll/pointer_scroll_core.hpp"

#include <cmath>

#include "browser_provider/prepared_sessions/pointer_scroll/pointer_mouse_event.hpp"
#include "browser_provider/prepared_sessions/pointer_scroll/pointer_operation_rules.hpp"
#include "browser_provider/prepared_sessions/pointer_scroll/pointer_outcome.hpp"
#include "browser_provider/values/failure/step_failure.hpp"
#include "browser_provider/values/json/finite_json_number.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Session = CorvaneZurireviDebuggerPageSession;
using foundation::JsonObject;

Failure violation(const char* message) { return Failure::workerProtocolViolation(message); }

bool describes(const BrowserPagePointerMoveBinding& binding, const BrowserPagePointerScrollRequest& request) {
  if (!(binding.target == request.target)) return false;
  if (const auto* point = std::get_if<BrowserPageScrollPoint>(&request.point)) {
    if (binding.usesViewportCenter || binding.point.x != point->x || binding.point.y != point->y) return false;
  } else if (!binding.usesViewportCenter) {
    return false;
  }
  return binding.modifiers == request.modifiers && binding.scrollDelta && binding.scrollDelta->x == request.delta.x &&
         binding.scrollDelta->y == request.delta.y && !binding.dragPath;
}

std::expected<void, Failure> runHook(const PointerScrollHook& hook, Session& session) {
  if (!hook) return {};
  return hook(session);
}

std::expected<void, Failure> dispatchScrollPointerMove(Session& session, const BrowserPagePointerMoveBinding& binding) {
  auto moved = sendPointerMouseEvent(session, PointerMouseEvent{.type = "mouseMoved",
                                                                 .point = binding.point,
                                                                 .button = "none",
                                                                 .buttons = 0,
                                                                 .clickCount = std::nullopt,
                                                                 .modifiers = binding.modifiers});
  if (moved) return {};
  return std::unexpected(replaceStepFailure(
      moved.error(), Failure::pageScrollFailed(BrowserPageScrollFailureKind::pointerMoveFailed, moved.error().code(),
                                               false, true, false)));
}

// A gesture's distance is the content's movement, the opposite of the wheel's delta.
double gestureDistance(double delta) { return delta == 0 ? 0.0 : -delta; }

std::expected<void, Failure> dispatchScrollGesture(Session& session, const BrowserPagePointerMoveBinding& binding,
                                                   const ApprovedPointerCall& call) {
  if (!binding.scrollDelta) return std::unexpected(violation("page.scrollPoint delta binding missing"));
  return sendMarkingOutcomeUnknown("Input.synthesizeScrollGesture", call, [&]() -> std::expected<void, Failure> {
    auto answer = session.sendCommand("Input.synthesizeScrollGesture",
                                      JsonObject{{"x", binding.point.x},
                                                 {"y", binding.point.y},
                                                 {"xDistance", gestureDistance(binding.scrollDelta->x)},
                                                 {"yDistance", gestureDistance(binding.scrollDelta->y)},
                                                 {"gestureSourceType", "mouse"},
                                                 {"preventFling", true},
                                                 {"speed", 8000}});
    if (!answer) return std::unexpected(std::move(answer.error()));
    if (answer->ifObject() == nullptr || !answer->ifObject()->empty()) {
      return std::unexpected(Failure::zurireviResponseInvalid("Input.synthesizeScrollGesture", "response invalid"));
    }
    return {};
  });
}

}  // namespace

std::expected<BrowserPagePointerMoveBinding, Failure> validateScrollPointBinding(
    const BrowserPagePointerScrollRequest& request, const BrowserProgramActionApprovalRequest& approval) {
  const BrowserPagePointerMoveBinding* binding = approval.pointerMoveBinding();
  if (binding == nullptr || !describes(*binding, request)) {
    return std::unexpected(violation("page.scrollPoint approved target does not match request"));
  }
  // NaN never reaches here: the decoders take finite numbers only.
  if (std::abs(request.delta.x) > kPointerScrollDeltaMaximum ||
      std::abs(request.delta.y) > kPointerScrollDeltaMaximum) {
    return std::unexpected(violation("page.scrollPoint delta exceeds safety boundary"));
  }
  return *binding;
}

std::expected<BrowserPageScrollPoint, Failure> readVisualViewportCenter(Session& session) {
  auto metrics = session.sendCommand("Page.getLayoutMetrics", JsonObject{});
  if (!metrics) return std::unexpected(std::move(metrics.error()));
  const foundation::Json* viewport = metrics->find("cssVisualViewport");
  const auto width = viewport != nullptr ? finiteJSONNumber(viewport->find("clientWidth")) : std::nullopt;
  const auto height = viewport != nullptr ? finiteJSONNumber(viewport->find("clientHeight")) : std::nullopt;
  if (viewport == nullptr || viewport->ifObject() == nullptr || !width || !height || *width <= 0 || *height <= 0) {
    return std::unexpected(
        Failure::zurireviResponseInvalid("Page.getLayoutMetrics", "cssVisualViewport dimensions invalid"));
  }
  return BrowserPageScrollPoint{*width * 0.5, *height * 0.5};
}

std::expected<BrowserPagePointerMoveBinding, Failure> performPointerScroll(
    Session& session, const BrowserPageTarget& expectedTarget, BrowserProgramInvocationContext& invocation,
    const PointerScrollHook& hook, const BrowserPagePointerScrollRequest& request,
    const BrowserProgramActionApprovalRequest& approval) {
  if (!(request.target == expectedTarget) || !(request.target == session.target())) {
    return std::unexpected(violation("derived pointer scroll target invalid"));
  }
  auto binding = validateScrollPointBinding(request, approval);
  if (!binding) return std::unexpected(std::move(binding.error()));
  const auto call = ApprovedPointerCall::of(approval, binding->target);
  const auto unchanged = [&]() { return showsDocument(session, binding->sourceDocument); };

  auto before = unchanged();
  if (!before) return std::unexpected(std::move(before.error()));
  if (!*before) return std::unexpected(call.stale("page-document-changed-before-pointer-scroll"));
  if (binding->usesViewportCenter) {
    auto center = readVisualViewportCenter(session);
    if (!center) return std::unexpected(std::move(center.error()));
    // Exact: a centre that moved by any amount is another point than the one approved.
    if (!(center->x == binding->point.x && center->y == binding->point.y)) {
      return std::unexpected(call.stale("page-viewport-center-changed-before-pointer-scroll"));
    }
  }
  invocation.invalidatePageState(binding->target);

  if (auto checked = runHook(hook, session); !checked) return std::unexpected(std::move(checked.error()));
  if (auto moved = dispatchScrollPointerMove(session, *binding); !moved) return std::unexpected(moved.error());
  auto between = unchanged();
  if (!between) return std::unexpected(std::move(between.error()));
  if (!*between) {
    return std::unexpected(Failure::pageScrollFailed(BrowserPageScrollFailureKind::notVisibleOrStable,
                                                     "page document changed after pointer move and before wheel", false,
                                                     true, false));
  }
  if (auto checked = runHook(hook, session); !checked) return std::unexpected(std::move(checked.error()));
  if (auto scrolled = dispatchScrollGesture(session, *binding, call); !scrolled) {
    return std::unexpected(scrolled.error());
  }
  auto after = unchanged();
  if (!after) return std::unexpected(std::move(after.error()));
  if (!*after) return std::unexpected(call.outcomeUnknown("page document changed after pointer scroll"));
  return binding;
}

}  // namespace browser_provider
