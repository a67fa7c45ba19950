#include "browser_provider/page_actions/pointer_move/pointer_move_entry.hpp"

#include "browser_provider/page_actions/frame/pointer_modifiers.hpp"
#include "browser_provider/page_actions/pointer_move/approved_pointer_call.hpp"
#include "browser_provider/page_actions/pointer_move/pointer_call_arguments.hpp"
#include "browser_provider/page_operations/pointer_drag/pointer_drag.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"

namespace browser_provider {

namespace {

constexpr std::string_view kMethod = "page.move";

}  // namespace

std::expected<BrowserPagePointerMoveRequest, BrowserProgramFailure> decodeMoveArguments(
    const foundation::Json& arguments) {
  const auto invalid = [] { return std::unexpected(pageActionViolation("browser.page.move arguments invalid")); };
  const auto* members = arguments.ifObject();
  if (members == nullptr || !hasArgumentKeys(*members, {"target", "x", "y"}, {"modifiers"})) return invalid();
  const auto point = finitePoint(arguments.find("x"), arguments.find("y"));
  if (!point) return invalid();
  auto target = decodePageTarget(*arguments.find("target"), kMethod);
  if (!target) return std::unexpected(std::move(target.error()));
  auto modifiers = decodePointerModifiers(arguments.find("modifiers"));
  if (!modifiers) return std::unexpected(std::move(modifiers.error()));
  return BrowserPagePointerMoveRequest{std::move(*target), *point, *modifiers};
}

void addPointerMovePageActions(PageActionEntries& entries, const PageActionServices& services) {
  const auto clock = services.clock;
  const auto make = &BrowserProgramActionApprovalRequest::makePointerMove;
  entries.add("browser.page.move",
              {.execute =
                   [clock, make](const BrowserOwnedCall& call) {
                     return runApprovedPointerCall(
                         call, {kMethod, make, false, true}, decodeMoveArguments,
                         [&](PageSessionConnection& pages, const BrowserPagePointerMoveRequest& request,
                             const ApprovedPointerMoveCall& approved) {
                           return move(pages, *clock, request, *approved.approval, *approved.invocation);
                         });
                   },
               .prepareApproval =
                   [clock, make](const PageActionApprovalCall& call) {
                     return preparePointerApproval(
                         call, make, decodeMoveArguments,
                         [&](const BrowserPagePointerMoveRequest& request)
                             -> std::expected<BrowserPagePointerMoveBinding, BrowserProgramFailure> {
                           auto document = readPointerSourceDocument(call.connections, *clock, request.target);
                           if (!document) return std::unexpected(std::move(document.error()));
                           return BrowserPagePointerMoveBinding{
                               request.target, std::move(*document), request.point, request.modifiers,
                               std::nullopt,   std::nullopt,         false,         false};
                         });
                   },
               .prepareFileResolution = {}});
}

}  // namespace browser_provider
