#include "browser_provider/page_operations/scroll/page_scroll_execution.hpp"

#include <algorithm>
#include <cmath>
#include <exception>

#include "browser_provider/element_actions/semantic_revalidation/scroll_revalidation.hpp"
#include "browser_provider/locator/element_objects/element_object_primitives.hpp"
#include "browser_provider/page_operations/scroll/element_scroll_preparation.hpp"
#include "browser_provider/page_operations/scroll/scroll_approval_steps.hpp"
#include "browser_provider/prepared_sessions/pointer_scroll/pointer_mouse_event.hpp"
#include "browser_provider/prepared_sessions/pointer_scroll/pointer_outcome.hpp"
#include "browser_provider/prepared_sessions/runner/untrusted_page_result.hpp"
#include "browser_provider/values/failure/step_failure.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Kind = BrowserPageScrollFailureKind;
using foundation::JsonArray;
using foundation::JsonObject;

constexpr double kWheelMagnitudeMaximum = 1e9;
constexpr double kMinimumPageLength = 100;

template <class... Cases>
struct Overloaded : Cases... {
  using Cases::operator()...;
};

const BrowserPageActionElementBinding* scrollElement(const BrowserPageScrollBinding& binding) {
  return std::get_if<BrowserPageActionElementBinding>(&binding.scrollTarget);
}

// The document and, for an element, its accessibility identity: what is checked again right before input.
std::expected<void, Failure> recheckScrollTargetBeforeInput(CorvaneZurireviDebuggerPageSession& session,
                                                            const BrowserPageScrollBinding& binding,
                                                            bool accessibilityAddressed) {
  if (auto document = requireScrollDocument(session, binding.sourceDocument(), accessibilityAddressed); !document) {
    return document;
  }
  if (const auto* element = scrollElement(binding)) {
    auto identity = revalidateScrollElement(session, *element);
    if (!identity) return std::unexpected(std::move(identity.error()));
  }
  return {};
}

// The binding still fits the page: besides the re-check, the viewport is readable and holds the point.
std::expected<void, Failure> revalidateScrollBinding(CorvaneZurireviDebuggerPageSession& session,
                                                     const BrowserPageScrollBinding& binding,
                                                     bool accessibilityAddressed) {
  auto fits = recheckScrollTargetBeforeInput(session, binding, accessibilityAddressed);
  if (!fits || scrollElement(binding) != nullptr) return fits;
  auto viewport = readScrollCSSViewportSize(session);
  if (!viewport) return std::unexpected(std::move(viewport.error()));
  if (const auto* point = std::get_if<BrowserPageScrollPointBinding>(&binding.scrollTarget)) {
    return requirePointInsideViewport(point->point, *viewport);
  }
  return {};
}

// The wheel's point and axis for the viewport (its centre, one page of 100) or an approved point.
std::expected<BrowserPageScrollPreparation, Failure> aimAtViewportOrPoint(CorvaneZurireviDebuggerPageSession& session,
                                                                          const BrowserPageScrollBinding& binding) {
  auto viewport = readScrollCSSViewportSize(session);
  if (!viewport) return std::unexpected(std::move(viewport.error()));
  if (const auto* point = std::get_if<BrowserPageScrollPointBinding>(&binding.scrollTarget)) {
    if (auto inside = requirePointInsideViewport(point->point, *viewport); !inside) {
      return std::unexpected(std::move(inside.error()));
    }
    return BrowserPageScrollPreparation{point->point,
                                        isHorizontal(binding.direction) ? viewport->width : viewport->height, false};
  }
  return BrowserPageScrollPreparation{{viewport->width * 0.5, viewport->height * 0.5}, kMinimumPageLength, false};
}

std::expected<void, Failure> dispatchWheelPointerMove(CorvaneZurireviDebuggerPageSession& session,
                                                      const BrowserPageScrollPoint& point, bool pageMayHaveScrolled) {
  std::expected<void, Failure> moved;
  try {
    PointerMouseEvent move;
    move.type = "mouseMoved";
    move.point = point;
    moved = sendPointerMouseEvent(session, move);
  } catch (const std::exception&) {
    return std::unexpected(Failure::pageScrollFailed(
        Kind::pointerMoveFailed, "unexpected pointer move dispatch failure", pageMayHaveScrolled, true, false));
  }
  if (moved) return {};
  return std::unexpected(replaceStepFailure(
      moved.error(),
      Failure::pageScrollFailed(Kind::pointerMoveFailed, moved.error().code(), pageMayHaveScrolled, true, false)));
}

std::expected<void, Failure> sendWheel(CorvaneZurireviDebuggerPageSession& session, const BrowserPageScrollPoint& point,
                                       const BrowserPageScrollDelta& delta) {
  auto answer = session.sendCommand("Input.dispatchMouseEvent", JsonObject{{"type", "mouseWheel"},
                                                                           {"x", point.x},
                                                                           {"y", point.y},
                                                                           {"deltaX", delta.x},
                                                                           {"deltaY", delta.y},
                                                                           {"modifiers", 0}});
  if (!answer) return std::unexpected(std::move(answer.error()));
  if (answer->ifObject() == nullptr || !answer->ifObject()->empty()) {
    return std::unexpected(
        Failure::zurireviResponseInvalid("Input.dispatchMouseEvent", "Input.dispatchMouseEvent response invalid"));
  }
  return {};
}

double wheelMagnitude(double axisDimension, double pages) {
  return std::max(kMinimumPageLength, axisDimension) * pages;
}

}  // namespace

std::expected<BrowserPageScrollPreparation, Failure> executeScroll(CorvaneZurireviDebuggerPageSession& session,
                                                                   bool accessibilityAddressed,
                                                                   const BrowserPageScrollBinding& binding,
                                                                   const BrowserProgramActionApprovalRequest& approval,
                                                                   BrowserProgramInvocationContext& invocation) {
  if (auto fits = revalidateScrollBinding(session, binding, accessibilityAddressed); !fits) {
    return std::unexpected(replaceStepFailure(
        fits.error(), Failure::actionApprovalStale(approval.method, approval.operationDigest, fits.error().code(),
                                                   binding.target.jsonValue())));
  }
  if (auto same = recheckScrollTargetBeforeInput(session, binding, accessibilityAddressed); !same) {
    return std::unexpected(replaceStepFailure(
        same.error(), Failure::pageScrollFailed(Kind::notVisibleOrStable,
                                                "target changed before background input dispatch: " +
                                                    same.error().code(),
                                                false, false, false)));
  }
  std::expected<BrowserPageScrollPreparation, Failure> prepared = std::unexpected(Failure::documentChanged());
  if (const auto* element = scrollElement(binding)) {
    auto aim = prepareElementScroll(session, *element, approval, invocation, binding.direction, accessibilityAddressed);
    if (!aim) return std::unexpected(std::move(aim.error()));
    prepared = BrowserPageScrollPreparation{aim->point, aim->axisDimension, true};
  } else {
    prepared = aimAtViewportOrPoint(session, binding);
    if (!prepared) return prepared;
    invocation.invalidatePageState(binding.target);
  }
  const bool mayHaveScrolled = prepared->pageMayHaveScrolled;
  if (auto moved = dispatchWheelPointerMove(session, prepared->point, mayHaveScrolled); !moved) {
    return std::unexpected(std::move(moved.error()));
  }
  auto current = scrollDocumentIsCurrent(session, binding.sourceDocument(), accessibilityAddressed);
  if (!current) return std::unexpected(std::move(current.error()));
  if (!*current) {
    return std::unexpected(Failure::pageScrollFailed(
        Kind::notVisibleOrStable, "page document changed after pointer move and before wheel", mayHaveScrolled, true,
        false));
  }
  const double magnitude = wheelMagnitude(prepared->axisDimension, binding.pages);
  if (!std::isfinite(magnitude) || std::abs(magnitude) > kWheelMagnitudeMaximum) {
    return std::unexpected(Failure::pageScrollFailed(
        Kind::geometryInvalid, "wheel magnitude exceeds the Provider safety boundary", mayHaveScrolled, true, false));
  }
  const auto call = ApprovedPointerCall::of(approval, binding.target);
  auto wheeled = sendMarkingOutcomeUnknown("mouseWheel", call, [&] {
    return sendWheel(session, prepared->point, scrollDelta(binding.direction, magnitude));
  });
  if (!wheeled) return std::unexpected(std::move(wheeled.error()));
  return prepared;
}

BrowserProgramJSONValue scrollResultJSON(const BrowserPageScrollBinding& binding, std::int64_t elapsedMilliseconds,
                                         const BrowserPageScrollPreparation& preparation) {
  const auto scrollTarget = std::visit(
      Overloaded{
          [](const BrowserPageScrollViewportBinding&) { return foundation::Json(JsonObject{{"kind", "viewport"}}); },
          [](const BrowserPageScrollPointBinding& point) {
            return foundation::Json(JsonObject{{"kind", "point"}, {"x", point.point.x}, {"y", point.point.y}});
          },
          [](const BrowserPageActionElementBinding& element) {
            return foundation::Json(JsonObject{{"kind", "element"},
                                               {"snapshotId", element.snapshotID},
                                               {"elementRef", element.elementReference},
                                               {"role", element.role},
                                               {"name", element.name}});
          }},
      binding.scrollTarget);
  const auto delta = scrollDelta(binding.direction, wheelMagnitude(preparation.axisDimension, binding.pages));
  return BrowserProgramJSONValue(untrustedPageResult(
      {
          {"status", "succeeded"},
          {"target", binding.target.jsonValue()},
          {"operation", "scroll"},
          {"sourceDocument", binding.sourceDocument().jsonValue()},
          {"scrollTarget", scrollTarget},
          {"direction", std::string(foundation::caseName(binding.direction))},
          {"pages", binding.pages},
          {"point", preparation.point.jsonValue()},
          {"delta", delta.jsonValue()},
          {"input", JsonObject{{"tabActivation", "notDispatched"},
                               {"events", JsonArray{"mouseMoved", "mouseWheel"}},
                               {"modifiers", 0}}},
      },
      elapsedMilliseconds, JsonArray{"browser.page.inspect", "browser.page.visibleText", "browser.page.screenshot"}));
}

}  // namespace browser_provider
