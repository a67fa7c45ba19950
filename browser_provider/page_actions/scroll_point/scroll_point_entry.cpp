#include "browser_provider/page_actions/scroll_point/scroll_point_entry.hpp"

#include "browser_provider/page_actions/frame/pointer_modifiers.hpp"
#include "browser_provider/page_actions/pointer_move/approved_pointer_call.hpp"
#include "browser_provider/page_actions/pointer_move/pointer_call_arguments.hpp"
#include "browser_provider/page_operations/point_scroll/point_scroll.hpp"
#include "browser_provider/prepared_sessions/pointer_scroll/pointer_scroll_core.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
constexpr std::string_view kMethod = "page.scrollPoint";

std::expected<BrowserPagePointerScrollPointRequest, Failure> decodePoint(const foundation::Json& arguments) {
  const auto* x = arguments.find("x");
  const auto* y = arguments.find("y");
  const auto* point = arguments.find("point");
  if (x != nullptr && y != nullptr && point == nullptr) {
    if (auto explicitPoint = finitePoint(x, y)) return *explicitPoint;
  } else if (x == nullptr && y == nullptr && point != nullptr &&
             *point == foundation::Json(foundation::JsonObject{{"kind", "viewportCenter"}})) {
    return BrowserPagePointerViewportCenter{};
  }
  return std::unexpected(pageActionViolation("browser.page.scrollPoint point invalid"));
}

std::expected<BrowserPagePointerMoveBinding, Failure> approvalBinding(const PageActionApprovalCall& call,
                                                                      const foundation::Clock& clock,
                                                                      const BrowserPagePointerScrollRequest& request) {
  BrowserPagePointerMoveBinding binding{request.target, {},           {},    request.modifiers,
                                        request.delta,  std::nullopt, false, false};
  if (const auto* point = std::get_if<BrowserPageScrollPoint>(&request.point)) {
    auto document = readPointerSourceDocument(call.connections, clock, request.target);
    if (!document) return std::unexpected(std::move(document.error()));
    binding.sourceDocument = std::move(*document);
    binding.point = *point;
    return binding;
  }
  auto read = withTargetPages(call.connections, request.target, [&](PageSessionConnection& pages) {
    return prepareViewportCenter(pages, clock, request.target);
  });
  if (!read) return std::unexpected(std::move(read.error()));
  binding.sourceDocument = std::move(read->mainFrame);
  binding.point = read->center;
  binding.usesViewportCenter = true;
  return binding;
}

}  // namespace

std::expected<BrowserPagePointerScrollRequest, Failure> decodeScrollPointArguments(const foundation::Json& arguments) {
  const auto invalid = [] {
    return std::unexpected(pageActionViolation("browser.page.scrollPoint arguments invalid"));
  };
  const auto* members = arguments.ifObject();
  if (members == nullptr ||
      !hasArgumentKeys(*members, {"target", "scrollX", "scrollY"}, {"x", "y", "point", "modifiers"})) {
    return invalid();
  }
  const auto delta = finitePoint(arguments.find("scrollX"), arguments.find("scrollY"));
  if (!delta) return invalid();
  auto point = decodePoint(arguments);
  if (!point) return std::unexpected(std::move(point.error()));
  auto target = decodePageTarget(*arguments.find("target"), kMethod);
  if (!target) return std::unexpected(std::move(target.error()));
  auto modifiers = decodePointerModifiers(arguments.find("modifiers"));
  if (!modifiers) return std::unexpected(std::move(modifiers.error()));
  return BrowserPagePointerScrollRequest{std::move(*target), *point, {delta->x, delta->y}, *modifiers};
}

void addScrollPointPageActions(PageActionEntries& entries, const PageActionServices& services) {
  const auto clock = services.clock;
  const auto make = &BrowserProgramActionApprovalRequest::makeScrollPoint;
  entries.add(
      "browser.page.scrollPoint",
      {.execute =
           [clock, make](const BrowserOwnedCall& call) {
             return runApprovedPointerCall(
                 call, {kMethod, make, true, true}, decodeScrollPointArguments,
                 [&](PageSessionConnection& pages, const BrowserPagePointerScrollRequest& request,
                     const ApprovedPointerMoveCall& approved) -> std::expected<BrowserProgramJSONValue, Failure> {
                   // The binding's own check, before any session; the operation makes it again in its session.
                   if (auto validated = validateScrollPointBinding(request, *approved.approval); !validated) {
                     return std::unexpected(std::move(validated.error()));
                   }
                   return scrollPoint(pages, *clock, request.target, *approved.invocation, request, *approved.approval);
                 });
           },
       .prepareApproval =
           [clock, make](const PageActionApprovalCall& call) {
             return preparePointerApproval(call, make, decodeScrollPointArguments,
                                           [&](const BrowserPagePointerScrollRequest& request) {
                                             return approvalBinding(call, *clock, request);
                                           });
           },
       .prepareFileResolution = {}});
}

}  // namespace browser_provider
