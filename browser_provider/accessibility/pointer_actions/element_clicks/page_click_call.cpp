#include "browser_provider/accessibility/pointer_actions/element_clicks/page_click_call.hpp"

#include "browser_provider/accessibility/pointer_actions/element_clicks/ax_index_calls.hpp"
#include "browser_provider/locator/click_sequence/element_click_result.hpp"
#include "browser_provider/page_actions/frame/page_action_frame.hpp"
#include "browser_provider/page_actions/frame/snapshot_element_reference.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using Request = BrowserProgramActionApprovalRequest;
using foundation::JsonObject;

}  // namespace

std::expected<PageClickArguments, Failure> decodePageClickArguments(const foundation::Json& arguments) {
  const JsonObject* object = arguments.ifObject();
  const auto invalid = [] { return std::unexpected(pageActionViolation("browser.page.click arguments invalid")); };
  if (object == nullptr || object->size() != 3 || !object->contains("target")) return invalid();
  const std::string* snapshotID = foundation::findString(*object, "snapshotId");
  const std::string* elementReference = foundation::findString(*object, "elementRef");
  if (snapshotID == nullptr || elementReference == nullptr || !isValidSnapshotReference(*snapshotID) ||
      !isValidSnapshotReference(*elementReference)) {
    return invalid();
  }
  auto target = decodePageTarget(*foundation::findMember(*object, "target"), "page.click");
  if (!target) return std::unexpected(std::move(target.error()));
  return PageClickArguments{std::move(*target), *snapshotID, *elementReference};
}

std::expected<Request, Failure> preparePageClickApproval(const foundation::Clock& clock, const PageClickCall& call,
                                                         std::string_view programSubcallID) {
  auto decoded = decodePageClickArguments(call.arguments);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  auto element =
      call.invocation.resolveElementReference(decoded->snapshotID, decoded->elementReference, decoded->target);
  if (!element) return std::unexpected(std::move(element.error()));
  auto pages = call.pages(decoded->target);
  if (!pages) return std::unexpected(std::move(pages.error()));
  auto revalidated = revalidateElementForClick(**pages, clock, *element);
  if (!revalidated) return std::unexpected(std::move(revalidated.error()));
  return Request::makeElementClick(*revalidated, kPageClickMethod, call.arguments, programSubcallID);
}

std::expected<BrowserProgramJSONValue, Failure> executePageClick(const foundation::Clock& clock,
                                                                 const PageClickCall& call, const Request* approved) {
  auto decoded = decodePageClickArguments(call.arguments);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  const BrowserPageActionElementBinding* element = approved != nullptr ? approved->clickElementBinding() : nullptr;
  if (element == nullptr) return std::unexpected(pageActionViolation("page.click approval element binding missing"));
  if (auto same = requireRebuiltApproval(
          Request::makeElementClick(*element, kPageClickMethod, call.arguments, approved->programSubcallID), *approved,
          "page.click");
      !same) {
    return std::unexpected(std::move(same.error()));
  }
  auto pages = call.pages(decoded->target);
  if (!pages) return std::unexpected(std::move(pages.error()));
  const ApprovedElementExpectation expected{decoded->target, decoded->snapshotID, decoded->elementReference};
  auto clicked = clickApprovedElement(**pages, clock, *approved, expected, call.invocation);
  if (!clicked) return std::unexpected(std::move(clicked.error()));
  return elementClickResultJSON(*element, clicked->elapsedMilliseconds, 1, clicked->point);
}

PageActionEntry pageClickEntry(std::shared_ptr<const foundation::Clock> clock) {
  PageActionEntry entry;
  entry.prepareApproval =
      [clock](const PageActionApprovalCall& call) -> std::expected<std::optional<Request>, Failure> {
    const AXActionPages pages = acquiredAXPages(call.connections);
    auto request = preparePageClickApproval(*clock, {call.arguments, call.invocation, pages}, call.programSubcallID);
    if (!request) return std::unexpected(std::move(request.error()));
    return std::optional<Request>(std::move(*request));
  };
  entry.execute = [clock](const BrowserOwnedCall& call) -> std::expected<BrowserProgramJSONValue, Failure> {
    if (call.invocation == nullptr)
      return std::unexpected(pageActionViolation("page.click invocation context missing"));
    const AXActionPages pages = acquiredAXPages(call.connections);
    return executePageClick(*clock, {call.arguments, *call.invocation, pages}, call.approvedAction);
  };
  return entry;
}

}  // namespace browser_provider
