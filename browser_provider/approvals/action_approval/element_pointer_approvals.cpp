// The approvals of the calls that click an element, scroll the page or drive the pointer.
#include <string>

#include "browser_provider/approvals/action_approval/approval_message_lines.hpp"
#include "browser_provider/approvals/action_approval/approval_operation_digest.hpp"
#include "browser_provider/approvals/action_approval/approval_text.hpp"
#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/bindings/browser_page_pointer_binding.hpp"
#include "browser_provider/approvals/bindings/browser_page_scroll_binding.hpp"
#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"

namespace browser_provider {
namespace {

std::string scrollTargetLines(const BrowserPageScrollTargetBinding& scrollTarget) {
  if (std::holds_alternative<BrowserPageScrollViewportBinding>(scrollTarget)) {
    return "Scroll target: current viewport center\n";
  }
  if (const auto* point = std::get_if<BrowserPageScrollPointBinding>(&scrollTarget)) {
    return "Scroll target: viewport point\nX: " + approvalCoordinateText(point->point.x) + "\nY: " +
           approvalCoordinateText(point->point.y) + "\n";
  }
  const auto& element = std::get<BrowserPageActionElementBinding>(scrollTarget);
  return "Scroll target: inspected element\n" + approvalElementLines(element.role, element.name) + "\n";
}

foundation::JsonObject pointPresentation(const BrowserPageScrollPoint& point) {
  return {{"x", point.x}, {"y", point.y}};
}

// The one sentence of a pointer request and the binding's document and point; the rest is bound through the
// digest only.
BrowserProgramActionApprovalBuild pointerMoveRequest(std::string_view method, std::string_view bindingMember,
                                                     std::string_view message, foundation::JsonObject presentation,
                                                     const BrowserPagePointerMoveBinding& move,
                                                     const foundation::Json& argument,
                                                     std::string_view programSubcallID) {
  presentation.emplace("current_url", approvalPresentationValue(move.sourceDocument.url));
  return boundApprovalRequest({method, programSubcallID, move.target,
                               std::make_shared<const BrowserPagePointerMoveBinding>(move), std::string(message),
                               std::move(presentation)},
                              argument, bindingMember, move.jsonValue());
}

std::unexpected<BrowserProgramFailure> brokenBinding(std::string_view rule) {
  return std::unexpected(BrowserProgramFailure::workerProtocolViolation(std::string(rule)));
}

}  // namespace

BrowserProgramActionApprovalBuild BrowserProgramActionApprovalRequest::makeElementClick(
    const BrowserPageActionElementBinding& element, std::string_view method, const foundation::Json& argument,
    std::string_view programSubcallID) {
  // A download is no click: the user is told what will happen.
  std::string message = method == "browser.locator.downloadMedia"
                            ? std::string("Corvane Talvo will download the media of the page element below.\n\n")
                            : std::string("Corvane Talvo will perform ") +
                                  (method == "browser.locator.dblclick" ? "one left double-click" : "one left click") +
                                  " on the page element below and may scroll it into view first.\n\n";
  message += approvalCurrentURLLine(element.mainFrame.url);
  message += approvalElementLines(element.role, element.name);
  return boundApprovalRequest(
      {method, programSubcallID, element.target, std::make_shared<const BrowserPageActionElementBinding>(element),
       std::move(message),
       foundation::JsonObject{{"current_url", approvalPresentationValue(element.mainFrame.url)},
                              {"element_name", approvalPresentationValue(element.name)},
                              {"element_role", approvalPresentationValue(element.role)}}},
      argument, "element", element.jsonValue());
}

std::string BrowserProgramActionApprovalRequest::scrollMessage(const BrowserPageScrollBinding& scroll) {
  return std::string("Corvane Talvo will scroll the page target below. It may bring the ") +
         "selected Chrome tab to the front, move the pointer to the " + "target, and dispatch one wheel event.\n\n" +
         approvalCurrentURLLine(scroll.sourceDocument().url) + "Direction: " +
         std::string(foundation::caseName(scroll.direction)) + "\n" + "Pages: " + approvalPagesText(scroll.pages) +
         "\n" + scrollTargetLines(scroll.scrollTarget);
}

BrowserProgramJSONValue BrowserProgramActionApprovalRequest::scrollPresentation(const BrowserPageScrollBinding& scroll) {
  foundation::JsonObject presentation{{"current_url", approvalPresentationValue(scroll.sourceDocument().url)},
                                      {"direction", approvalPresentationValue(foundation::caseName(scroll.direction))},
                                      {"pages", scroll.pages}};
  if (std::holds_alternative<BrowserPageScrollViewportBinding>(scroll.scrollTarget)) {
    presentation.emplace("target_kind", approvalPresentationValue("viewport"));
  } else if (const auto* point = std::get_if<BrowserPageScrollPointBinding>(&scroll.scrollTarget)) {
    presentation.emplace("target_kind", approvalPresentationValue("point"));
    presentation.merge(pointPresentation(point->point));
  } else {
    const auto& element = std::get<BrowserPageActionElementBinding>(scroll.scrollTarget);
    presentation.emplace("target_kind", approvalPresentationValue("element"));
    presentation.emplace("element_role", approvalPresentationValue(element.role));
    presentation.emplace("element_name", approvalPresentationValue(element.name));
  }
  return presentation;
}

BrowserProgramActionApprovalBuild BrowserProgramActionApprovalRequest::makeScroll(const BrowserPageScrollBinding& scroll,
                                                                                  const foundation::Json& argument,
                                                                                  std::string_view programSubcallID) {
  return boundApprovalRequest({"browser.page.scroll", programSubcallID, scroll.target,
                               std::make_shared<const BrowserPageScrollBinding>(scroll), scrollMessage(scroll),
                               scrollPresentation(scroll)},
                              argument, "scroll", scroll.jsonValue());
}

BrowserProgramActionApprovalBuild BrowserProgramActionApprovalRequest::makePointerMove(
    const BrowserPagePointerMoveBinding& move, const foundation::Json& argument, std::string_view programSubcallID) {
  return pointerMoveRequest("browser.page.move", "pointerMove",
                            "Corvane Talvo will move the pointer in the selected Chrome tab.",
                            pointPresentation(move.point), move, argument, programSubcallID);
}

BrowserProgramActionApprovalBuild BrowserProgramActionApprovalRequest::makeScrollPoint(
    const BrowserPagePointerMoveBinding& wheel, const foundation::Json& argument, std::string_view programSubcallID) {
  return pointerMoveRequest("browser.page.scrollPoint", "pointerScroll",
                            "Corvane Talvo will scroll at a point in the selected Chrome tab.",
                            pointPresentation(wheel.point), wheel, argument, programSubcallID);
}

BrowserProgramActionApprovalBuild BrowserProgramActionApprovalRequest::makeDragPath(
    const BrowserPagePointerMoveBinding& drag, const foundation::Json& argument, std::string_view programSubcallID) {
  const bool startsAtPoint = drag.dragPath && !drag.dragPath->empty() && drag.dragPath->front().x == drag.point.x &&
                             drag.dragPath->front().y == drag.point.y;
  if (!startsAtPoint || drag.scrollDelta) return brokenBinding("page pointer drag binding invalid");
  return pointerMoveRequest(
      "browser.page.dragPath", "pointerDrag", "Corvane Talvo will drag along a path in the selected Chrome tab.",
      {{"path_point_count", static_cast<std::int64_t>(drag.dragPath->size())}}, drag, argument, programSubcallID);
}

BrowserProgramActionApprovalBuild BrowserProgramActionApprovalRequest::makePointerClick(
    const BrowserPagePointerClickBinding& click, const foundation::Json& argument, std::string_view programSubcallID) {
  if (click.clickCount != 1 && click.clickCount != 2) return brokenBinding("page pointer click count invalid");
  const bool twice = click.clickCount == 2;
  foundation::JsonObject presentation = pointPresentation(click.point);
  // The button is a fixed word, written as is.
  presentation.emplace("button", foundation::caseName(click.button));
  presentation.emplace("click_count", click.clickCount);
  presentation.emplace("current_url", approvalPresentationValue(click.sourceDocument.url));
  return boundApprovalRequest(
      {twice ? "browser.page.doubleClickPoint" : "browser.page.clickPoint", programSubcallID, click.target,
       std::make_shared<const BrowserPagePointerClickBinding>(click),
       twice ? "Corvane Talvo will double-click a point in the selected Chrome tab."
             : "Corvane Talvo will click a point in the selected Chrome tab.",
       std::move(presentation)},
      argument, "pointerClick", click.jsonValue());
}

}  // namespace browser_provider
