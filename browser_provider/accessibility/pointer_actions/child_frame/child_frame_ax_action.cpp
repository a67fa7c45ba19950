#include "browser_provider/accessibility/pointer_actions/child_frame/child_frame_ax_action.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "browser_provider/locator/click_sequence/click_failure_text.hpp"
#include "browser_provider/page_operations/pointer_click/page_pointer_clicker.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"
#include "foundation/crypto/sha256.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using foundation::Json;
using foundation::JsonObject;

constexpr std::chrono::seconds kScrollSessionTime{10};
constexpr double kMinimumPage = 100;

std::expected<std::string, Failure> operationDigest(const Json& arguments) {
  const auto encoded = encodedData(arguments);
  if (!encoded) return std::unexpected(Failure::workerProtocolViolation("AX child action arguments not encodable"));
  return foundation::sha256Hex(*encoded);
}

// Before each wheel event: the frames still hold and the tab still shows the document the point was read on.
std::expected<void, Failure> checkBeforeWheelEvent(CorvaneZurireviDebuggerPageSession& session,
                                                   const ChildFrameAXResolutionRequest& request,
                                                   const BrowserPageMainFrame& sourceDocument) {
  if (auto verified = verifyChildFrameBeforeDispatch(session, request.captured, request.geometrySlot); !verified) {
    return verified;
  }
  auto live = fetchFrameTree(session);
  if (!live) return std::unexpected(std::move(live.error()));
  if (live->frameID != sourceDocument.frameID || live->loaderID != sourceDocument.loaderID) {
    return std::unexpected(Failure::documentChanged());
  }
  return {};
}

std::expected<void, Failure> dispatchWheelEvent(CorvaneZurireviDebuggerPageSession& session,
                                                const ChildFrameAXResolutionRequest& request,
                                                const ChildFrameAXScrollBinding& binding, std::string_view type,
                                                const BrowserPageScrollDelta* delta) {
  if (auto checked = checkBeforeWheelEvent(session, request, binding.sourceDocument); !checked) return checked;
  JsonObject event{{"type", std::string(type)}, {"x", binding.point.x}, {"y", binding.point.y},
                   {"button", "none"},          {"buttons", 0},         {"modifiers", 0}};
  if (delta != nullptr) {
    event.emplace("deltaX", delta->x);
    event.emplace("deltaY", delta->y);
  }
  auto sent = session.sendCommand("Input.dispatchMouseEvent", event);
  if (!sent) return std::unexpected(std::move(sent.error()));
  if (sent->ifObject() == nullptr || !sent->ifObject()->empty()) {
    return std::unexpected(Failure::workerProtocolViolation("AX child scroll dispatch ACK invalid"));
  }
  return {};
}

std::string_view actionMethod(const ChildFrameAXActionKind& kind) {
  return kind.isScroll() ? kAXCanonicalScrollMethod : kAXCanonicalClickMethod;
}

}  // namespace

BrowserProgramFailure childFrameAXOutcomeUnknown(const Failure& failure, std::string_view method,
                                                 std::string_view operationDigest, const BrowserPageTarget& target) {
  const auto innermost = failure.innermostFailure().kind();
  if (innermost == Failure::Case::outcomeUnknownAfterDispatch || innermost == Failure::Case::actionApprovalStale) {
    return failure;
  }
  return failure.mapInnermostFailure([&](const Failure&) {
    return Failure::outcomeUnknownAfterDispatch(std::string(method), std::string(operationDigest),
                                                "pageMayHaveScrolled=true; " + clickFailureText(failure),
                                                target.jsonValue());
  });
}

std::expected<BrowserProgramJSONValue, Failure> dispatchChildFrameAXScroll(CorvaneZurireviDebuggerPageSession& session,
                                                                           ChildFrameAXResolutionRequest& request) {
  auto binding = deriveChildFrameScrollBinding(session, request);
  if (!binding) return std::unexpected(std::move(binding.error()));
  const auto invalidMagnitude = [] {
    return std::unexpected(Failure::workerProtocolViolation("AX child scroll magnitude invalid"));
  };
  if (!std::isfinite(binding->extent) || binding->extent <= 0) return invalidMagnitude();
  const double magnitude = std::max(kMinimumPage, binding->extent) * request.kind.pages;
  if (!std::isfinite(magnitude) || std::abs(magnitude) > kChildFrameAXScrollMagnitudeMaximum) {
    return invalidMagnitude();
  }
  const BrowserPageScrollDelta delta = scrollDelta(*request.kind.scrollDirection, magnitude);
  if (auto moved = dispatchWheelEvent(session, request, *binding, "mouseMoved", nullptr); !moved) {
    return std::unexpected(std::move(moved.error()));
  }
  if (auto wheeled = dispatchWheelEvent(session, request, *binding, "mouseWheel", &delta); !wheeled) {
    return std::unexpected(std::move(wheeled.error()));
  }
  return Json(JsonObject{{"status", "succeeded"},
                         {"operation", "axScroll"},
                         {"decisionRequired", false},
                         {"delta", delta.jsonValue()},
                         {"pageMayHaveScrolled", true}});
}

std::expected<BrowserProgramJSONValue, Failure> performCanonicalChildFrameAXAction(PageSessionConnection& pages,
                                                                                   const foundation::Clock& clock,
                                                                                   const ChildFrameAXAction& action) {
  auto digest = operationDigest(action.arguments);
  if (!digest) return std::unexpected(std::move(digest.error()));
  ChildFrameAXResolutionRequest request{action.captured, action.target,  action.context,
                                        action.kind,     action.arguments, false,
                                        std::nullopt,    action.approved};
  std::expected<BrowserProgramJSONValue, Failure> result;
  if (action.kind.isScroll()) {
    CorvaneZurireviDebuggerPageSession session(pages, clock, action.target, CorvaneZurireviPageOperation::scroll,
                                               clock.now() + kScrollSessionTime);
    result = runPrepared(session,
                         [&](CorvaneZurireviDebuggerPageSession& s) { return dispatchChildFrameAXScroll(s, request); });
  } else {
    result = CorvaneZurireviPagePointerClicker::clickPoint(
        pages, clock, action.target, action.context,
        [&](CorvaneZurireviDebuggerPageSession& s) {
          return verifyChildFrameBeforeDispatch(s, request.captured, request.geometrySlot);
        },
        [&](CorvaneZurireviDebuggerPageSession& s) -> std::expected<ProducedPointerClick, Failure> {
          auto resolution = resolveChildFrameAXPoint(s, request);
          if (!resolution) return std::unexpected(std::move(resolution.error()));
          if (auto approved = requireApprovedChildFrameAXPoint(request, *resolution); !approved) {
            return std::unexpected(std::move(approved.error()));
          }
          const BrowserPagePointerClickRequest click{action.target, resolution->point};
          if (action.approved != nullptr) return ProducedPointerClick{click, *action.approved};
          return ProducedPointerClick{click, std::move(resolution->request)};
        });
  }
  if (result || !request.pageMayHaveScrolled) return result;
  return std::unexpected(childFrameAXOutcomeUnknown(result.error(), actionMethod(action.kind), *digest, action.target));
}

std::expected<BrowserProgramActionApprovalRequest, Failure> prepareCanonicalChildFrameAXApproval(
    PageSessionConnection& pages, const foundation::Clock& clock, const ChildFrameAXAction& action,
    std::string_view programSubcallID) {
  auto digest = operationDigest(action.arguments);
  if (!digest) return std::unexpected(std::move(digest.error()));
  ChildFrameAXResolutionRequest request{action.captured, action.target,  action.context,
                                        action.kind,     action.arguments, false,
                                        std::nullopt,    nullptr};
  const auto operation =
      action.kind.isScroll() ? CorvaneZurireviPageOperation::scroll : CorvaneZurireviPageOperation::click;
  CorvaneZurireviDebuggerPageSession session(pages, clock, action.target, operation, clock.now() + kScrollSessionTime);
  auto prepared = runPrepared(
      session, [&](CorvaneZurireviDebuggerPageSession& s) -> std::expected<BrowserProgramActionApprovalRequest, Failure> {
        auto resolution = resolveChildFrameAXPoint(s, request);
        if (!resolution) return std::unexpected(std::move(resolution.error()));
        return childFrameAXApprovalRequest(request, *resolution, programSubcallID);
      });
  if (prepared || !request.pageMayHaveScrolled) return prepared;
  // Reading the point may have scrolled the node into view: the program cannot know whether the page moved.
  return std::unexpected(childFrameAXOutcomeUnknown(prepared.error(), actionMethod(action.kind), *digest,
                                                    action.target));
}

}  // namespace browser_provider
