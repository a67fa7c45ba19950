#include "browser_provider/page_operations/pointer_drag/pointer_drag.hpp"

#include <chrono>
#include <exception>
#include <ranges>
#include <utility>

#include "browser_provider/page_operations/pointer_drag/css_viewport.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/prepared_sessions/pointer_scroll/pointer_mouse_event.hpp"
#include "browser_provider/prepared_sessions/pointer_scroll/pointer_operation_rules.hpp"
#include "browser_provider/prepared_sessions/pointer_scroll/pointer_outcome.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"
#include "browser_provider/values/failure/step_failure.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Session = CorvaneZurireviDebuggerPageSession;
using Binding = BrowserPagePointerMoveBinding;
using foundation::JsonArray;
using foundation::JsonObject;

constexpr auto kMove = CorvaneZurireviPageOperation::move;

bool samePoint(const BrowserPageScrollPoint& a, const BrowserPageScrollPoint& b) { return a.x == b.x && a.y == b.y; }

bool samePath(const std::vector<BrowserPageScrollPoint>& a, const std::vector<BrowserPageScrollPoint>& b) {
  return std::ranges::equal(a, b, samePoint);
}

std::expected<Binding, Failure> approvedDrag(const BrowserProgramActionApprovalRequest& approval,
                                             const BrowserPagePointerDragRequest& request) {
  const Binding* binding = approval.pointerMoveBinding();
  const bool matches = binding != nullptr && binding->dragPath && !binding->dragPath->empty() &&
                       binding->target == request.target && samePath(*binding->dragPath, request.path) &&
                       samePoint(binding->point, binding->dragPath->front()) &&
                       binding->modifiers == request.modifiers && !binding->scrollDelta &&
                       binding->validateDragPathInViewport == request.validateViewport;
  if (!matches)
    return std::unexpected(Failure::workerProtocolViolation("page.dragPath approved target does not match request"));
  return *binding;
}

std::expected<Binding, Failure> approvedMove(const BrowserProgramActionApprovalRequest& approval,
                                             const BrowserPagePointerMoveRequest& request) {
  const Binding* binding = approval.pointerMoveBinding();
  const bool matches = binding != nullptr && binding->target == request.target &&
                       samePoint(binding->point, request.point) && binding->modifiers == request.modifiers &&
                       !binding->scrollDelta && !binding->dragPath;
  if (!matches)
    return std::unexpected(Failure::workerProtocolViolation("page.move approved target does not match request"));
  return *binding;
}

// A move without a button, a press, a move with the left button held, or a release of it.
PointerMouseEvent dragEvent(std::string type, BrowserPageScrollPoint point, bool leftButton, std::int64_t buttons,
                            std::int64_t modifiers) {
  const bool counted = type != "mouseMoved";
  return {std::move(type),
          point,
          leftButton ? "left" : "none",
          buttons,
          counted ? std::optional<std::int64_t>(1) : std::nullopt,
          modifiers};
}

// Whether the left button may be down on the page, and where the pointer was last sent.
struct DragProgress {
  bool buttonHeld = false;
  BrowserPageScrollPoint lastMoved;
};

std::expected<void, Failure> sendDragEvents(Session& session, const Binding& binding, const ApprovedPointerCall& call,
                                            DragProgress& progress) {
  const auto& path = *binding.dragPath;
  const auto send = [&](std::string type, BrowserPageScrollPoint point, bool left, std::int64_t buttons) {
    return sendPointerMouseEvent(session, dragEvent(std::move(type), point, left, buttons, binding.modifiers));
  };
  const auto verifySourceDocument = [&]() -> std::expected<void, Failure> {
    auto same = showsDocument(session, binding.sourceDocument);
    if (!same) return std::unexpected(std::move(same.error()));
    if (!*same) return std::unexpected(call.outcomeUnknown("page document changed during pointer drag"));
    return {};
  };
  if (auto moved = send("mouseMoved", path.front(), false, 0); !moved) return moved;
  if (auto verified = verifySourceDocument(); !verified) return verified;
  // A press whose request may have reached the browser may have put the button down, answered or not.
  progress.buttonHeld = true;
  if (auto pressed = send("mousePressed", path.front(), true, 1); !pressed) {
    progress.buttonHeld = !pressed.error().brokerRequestNotFullyWritten();
    return pressed;
  }
  for (const auto& point : path | std::views::drop(1)) {
    if (auto verified = verifySourceDocument(); !verified) return verified;
    progress.lastMoved = point;
    if (auto moved = send("mouseMoved", point, true, 1); !moved) return moved;
  }
  if (auto verified = verifySourceDocument(); !verified) return verified;
  if (auto released = send("mouseReleased", path.back(), true, 0); !released) return released;
  progress.buttonHeld = false;
  return verifySourceDocument();
}

std::expected<void, Failure> dispatchPointerDrag(Session& session, const Binding& binding,
                                                 const ApprovedPointerCall& call,
                                                 BrowserProgramInvocationContext& invocation) {
  auto unchanged = showsDocument(session, binding.sourceDocument);
  if (!unchanged) return std::unexpected(std::move(unchanged.error()));
  if (!*unchanged) return std::unexpected(call.stale("page-document-changed-before-pointer-drag"));
  if (binding.validateDragPathInViewport) {
    if (auto fits = requirePathInViewport(session, *binding.dragPath); !fits) return fits;
  }
  invocation.invalidatePageState(binding.target);

  DragProgress progress{false, binding.dragPath->front()};
  std::expected<void, Failure> sent;
  try {
    sent = sendDragEvents(session, binding, call, progress);
  } catch (const std::exception&) {
    sent = std::unexpected(call.outcomeUnknown("unexpected pointer drag failure"));
  }
  if (sent) return {};
  if (progress.buttonHeld) {
    // The attempt gets a cleanup's own time, so a drag that ran out of time still lets go of the button;
    // what it answers changes nothing in the failure reported.
    try {
      (void)session.sendCommand("Input.dispatchMouseEvent",
                                dragEvent("mouseReleased", progress.lastMoved, true, 0, binding.modifiers).parameters(),
                                session.cleanupDeadline());
    } catch (const std::exception&) {
    }
  }
  return std::unexpected(replaceStepFailure(sent.error(), call.outcomeUnknown(sent.error().code())));
}

std::expected<void, Failure> dispatchPointerMove(Session& session, const Binding& binding,
                                                 const ApprovedPointerCall& call,
                                                 BrowserProgramInvocationContext& invocation) {
  auto unchanged = showsDocument(session, binding.sourceDocument);
  if (!unchanged) return std::unexpected(std::move(unchanged.error()));
  if (!*unchanged) return std::unexpected(call.stale("page-document-changed-before-pointer-move"));
  invocation.invalidatePageState(binding.target);
  auto moved = sendMarkingOutcomeUnknown("mouseMoved", call, [&] {
    return sendPointerMouseEvent(session, dragEvent("mouseMoved", binding.point, false, 0, binding.modifiers));
  });
  if (!moved) return moved;
  auto after = showsDocument(session, binding.sourceDocument);
  if (!after) return std::unexpected(std::move(after.error()));
  if (!*after) return std::unexpected(call.outcomeUnknown("page document changed after pointer move"));
  return {};
}

BrowserProgramJSONValue dragResult(const Binding& binding, std::int64_t elapsed) {
  JsonArray path;
  for (const auto& point : *binding.dragPath) path.push_back(point.jsonValue());
  const auto points = static_cast<std::int64_t>(path.size());
  auto result = pointerResult("dragPath", binding, elapsed);
  result.emplace("path", std::move(path));
  result.emplace("input", JsonObject{{"tabActivation", "notDispatched"},
                                     {"button", "left"},
                                     {"pathPointCount", points},
                                     {"eventCount", points + 2},
                                     {"modifiers", binding.modifiers},
                                     {"viewportValidated", binding.validateDragPathInViewport}});
  return foundation::Json(std::move(result));
}

BrowserProgramJSONValue moveResult(const Binding& binding, std::int64_t elapsed) {
  auto result = pointerResult("move", binding, elapsed);
  result.emplace("point", binding.point.jsonValue());
  result.emplace("input", JsonObject{{"tabActivation", "notDispatched"},
                                     {"events", JsonArray{"mouseMoved"}},
                                     {"modifiers", binding.modifiers}});
  return foundation::Json(std::move(result));
}

}  // namespace

std::expected<BrowserPageMainFrame, Failure> prepareDragPath(PageSessionConnection& connection,
                                                             const foundation::Clock& clock,
                                                             const BrowserPagePointerDragRequest& request) {
  std::int64_t elapsed = 0;
  return runPointerSession(connection, clock, request.target, kMove, elapsed,
                           [&](Session& prepared) -> std::expected<BrowserPageMainFrame, Failure> {
                             auto document = fetchFrameTree(prepared);
                             if (!document || !request.validateViewport) return document;
                             auto fits = requirePathInViewport(prepared, request.path);
                             if (!fits) return std::unexpected(std::move(fits.error()));
                             return document;
                           });
}

std::expected<BrowserProgramJSONValue, Failure> dragPath(PageSessionConnection& connection,
                                                         const foundation::Clock& clock,
                                                         const BrowserProgramActionApprovalRequest& approval,
                                                         const BrowserPagePointerDragRequest& request,
                                                         BrowserProgramInvocationContext& invocation) {
  auto binding = approvedDrag(approval, request);
  if (!binding) return std::unexpected(std::move(binding.error()));
  std::int64_t elapsed = 0;
  auto dragged = runPointerSession(connection, clock, binding->target, kMove, elapsed, [&](Session& prepared) {
    return dispatchPointerDrag(prepared, *binding, ApprovedPointerCall::of(approval, binding->target), invocation);
  });
  if (!dragged) return std::unexpected(std::move(dragged.error()));
  return dragResult(*binding, elapsed);
}

std::expected<BrowserProgramJSONValue, Failure> move(PageSessionConnection& connection, const foundation::Clock& clock,
                                                     const BrowserPagePointerMoveRequest& request,
                                                     const BrowserProgramActionApprovalRequest& approval,
                                                     BrowserProgramInvocationContext& invocation) {
  auto binding = approvedMove(approval, request);
  if (!binding) return std::unexpected(std::move(binding.error()));
  std::int64_t elapsed = 0;
  auto moved = runPointerSession(connection, clock, binding->target, kMove, elapsed, [&](Session& prepared) {
    return dispatchPointerMove(prepared, *binding, ApprovedPointerCall::of(approval, binding->target), invocation);
  });
  if (!moved) return std::unexpected(std::move(moved.error()));
  return moveResult(*binding, elapsed);
}

}  // namespace browser_provider
