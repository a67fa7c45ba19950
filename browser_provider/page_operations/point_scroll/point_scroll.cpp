#include "browser_provider/page_operations/point_scroll/point_scroll.hpp"

#include <chrono>

#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/prepared_sessions/pointer_scroll/pointer_operation_rules.hpp"
#include "browser_provider/prepared_sessions/pointer_scroll/pointer_scroll_core.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Session = CorvaneZurireviDebuggerPageSession;
using foundation::JsonArray;
using foundation::JsonObject;

constexpr auto kScroll = CorvaneZurireviPageOperation::scroll;

std::expected<BrowserPageViewportCenterRead, Failure> readStableViewportCenter(Session& session) {
  auto before = fetchFrameTree(session);
  if (!before) return std::unexpected(std::move(before.error()));
  auto center = readVisualViewportCenter(session);
  if (!center) return std::unexpected(std::move(center.error()));
  auto after = fetchFrameTree(session);
  if (!after) return std::unexpected(std::move(after.error()));
  if (!(*after == *before)) {
    return std::unexpected(Failure::pageScrollFailed(BrowserPageScrollFailureKind::notVisibleOrStable,
                                                     "page document changed while reading viewport center", false,
                                                     false, false));
  }
  return BrowserPageViewportCenterRead{std::move(*before), *center};
}

}  // namespace

std::expected<BrowserPageViewportCenterRead, Failure> prepareViewportCenter(PageSessionConnection& connection,
                                                                            const foundation::Clock& clock,
                                                                            const BrowserPageTarget& target) {
  std::int64_t elapsed = 0;
  return runPointerSession(connection, clock, target, kScroll, elapsed, readStableViewportCenter);
}

std::expected<BrowserProgramJSONValue, Failure> scrollPoint(PageSessionConnection& connection,
                                                            const foundation::Clock& clock,
                                                            const BrowserPageTarget& target,
                                                            BrowserProgramInvocationContext& invocation,
                                                            const BrowserPagePointerScrollRequest& request,
                                                            const BrowserProgramActionApprovalRequest& approval) {
  std::int64_t elapsed = 0;
  auto scrolled = runPointerSession(connection, clock, target, kScroll, elapsed, [&](Session& prepared) {
    return performPointerScroll(prepared, target, invocation, {}, request, approval);
  });
  if (!scrolled) return std::unexpected(std::move(scrolled.error()));
  auto result = pointerResult("scrollPoint", *scrolled, elapsed);
  result.emplace("point", scrolled->point.jsonValue());
  result.emplace("delta", request.delta.jsonValue());
  result.emplace("input", JsonObject{{"tabActivation", "notDispatched"},
                                     {"events", JsonArray{"mouseMoved", "synthesizeScrollGesture"}},
                                     {"pointerModifiers", scrolled->modifiers},
                                     {"scrollModifiers", 0}});
  return BrowserProgramJSONValue(foundation::Json(std::move(result)));
}

}  // namespace browser_provider
