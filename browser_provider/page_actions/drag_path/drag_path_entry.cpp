#include "browser_provider/page_actions/drag_path/drag_path_entry.hpp"

#include "browser_provider/page_actions/frame/pointer_modifiers.hpp"
#include "browser_provider/page_actions/pointer_move/approved_pointer_call.hpp"
#include "browser_provider/page_actions/pointer_move/pointer_call_arguments.hpp"
#include "browser_provider/page_operations/pointer_drag/pointer_drag.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
constexpr std::string_view kMethod = "page.dragPath";

}  // namespace

std::expected<BrowserPageScrollPoint, Failure> decodeDragPathPoint(const foundation::Json& point) {
  const auto* members = point.ifObject();
  auto decoded = members != nullptr && hasArgumentKeys(*members, {"x", "y"}, {})
                     ? finitePoint(point.find("x"), point.find("y"))
                     : std::nullopt;
  if (!decoded) return std::unexpected(pageActionViolation("browser.page.dragPath point invalid"));
  return *decoded;
}

std::expected<BrowserPagePointerDragRequest, Failure> decodeDragPathArguments(const foundation::Json& arguments) {
  const auto invalid = [] { return std::unexpected(pageActionViolation("browser.page.dragPath arguments invalid")); };
  const auto* members = arguments.ifObject();
  if (members == nullptr || !hasArgumentKeys(*members, {"target", "path"}, {"modifiers", "validateViewport"})) {
    return invalid();
  }
  const auto* points = arguments.find("path")->ifArray();
  if (points == nullptr || points->empty()) return invalid();
  if (points->size() > kDragPathMaximumPoints) {
    return std::unexpected(pageActionViolation("browser.page.dragPath path has more than 1024 points"));
  }
  BrowserPagePointerDragRequest request;
  for (const auto& element : *points) {
    auto point = decodeDragPathPoint(element);
    if (!point) return std::unexpected(std::move(point.error()));
    request.path.push_back(*point);
  }
  auto target = decodePageTarget(*arguments.find("target"), kMethod);
  if (!target) return std::unexpected(std::move(target.error()));
  request.target = std::move(*target);
  auto modifiers = decodePointerModifiers(arguments.find("modifiers"));
  if (!modifiers) return std::unexpected(std::move(modifiers.error()));
  request.modifiers = *modifiers;
  if (const auto* validate = arguments.find("validateViewport")) {
    if (*validate != foundation::Json(true)) {
      return std::unexpected(pageActionViolation("browser.page.dragPath validateViewport must be true when present"));
    }
    request.validateViewport = true;
  }
  return request;
}

void addDragPathPageActions(PageActionEntries& entries, const PageActionServices& services) {
  const auto clock = services.clock;
  const auto make = &BrowserProgramActionApprovalRequest::makeDragPath;
  entries.add("browser.page.dragPath",
              {.execute =
                   [clock, make](const BrowserOwnedCall& call) {
                     return runApprovedPointerCall(
                         call, {kMethod, make, false, false}, decodeDragPathArguments,
                         [&](PageSessionConnection& pages, const BrowserPagePointerDragRequest& request,
                             const ApprovedPointerMoveCall& approved) {
                           return dragPath(pages, *clock, *approved.approval, request, *approved.invocation);
                         });
                   },
               .prepareApproval =
                   [clock, make](const PageActionApprovalCall& call) {
                     return preparePointerApproval(
                         call, make, decodeDragPathArguments,
                         [&](const BrowserPagePointerDragRequest& request)
                             -> std::expected<BrowserPagePointerMoveBinding, Failure> {
                           auto document = withTargetPages(
                               call.connections, request.target,
                               [&](PageSessionConnection& pages) { return prepareDragPath(pages, *clock, request); });
                           if (!document) return std::unexpected(std::move(document.error()));
                           return BrowserPagePointerMoveBinding{
                               request.target, std::move(*document), request.path.front(),     request.modifiers,
                               std::nullopt,   request.path,         request.validateViewport, false};
                         });
                   },
               .prepareFileResolution = {}});
}

}  // namespace browser_provider
