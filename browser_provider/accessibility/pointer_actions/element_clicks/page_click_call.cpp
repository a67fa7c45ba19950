#include "browser_provider/accessibility/pointer_actions/element_clicks/page_click_call.hpp"

#include "browser_provider/accessibility/pointer_actions/element_clicks/approved_element_click.hpp"
#include "browser_provider/locator/click_sequence/element_click_result.hpp"
#include "browser_provider/page_actions/frame/snapshot_element_reference.hpp"
#include "browser_provider/page_actions/frame/snapshot_page_action.hpp"
#include "browser_provider/page_actions/frame/target_pages.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using Request = BrowserProgramActionApprovalRequest;
using foundation::JsonObject;

std::expected<std::optional<Request>, Failure> preparePageClickApproval(const foundation::Clock& clock,
                                                                        const PageActionApprovalCall& call) {
  auto decoded = decodePageClickArguments(call.arguments);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  auto look = lookUpSnapshotElement(call, decoded->target, decoded->snapshotID, decoded->elementReference);
  if (!look) return std::unexpected(std::move(look.error()));
  BrokerPageSessionConnection pages(call.connections.brokerClient(), *look->connection);
  auto revalidated = revalidateElementForClick(pages, clock, look->element);
  if (!revalidated) return std::unexpected(std::move(revalidated.error()));
  auto request = Request::makeElementClick(*revalidated, kPageClickMethod, call.arguments, call.programSubcallID);
  if (!request) return std::unexpected(std::move(request.error()));
  return std::optional<Request>(std::move(*request));
}

std::expected<BrowserProgramJSONValue, Failure> executePageClick(const foundation::Clock& clock,
                                                               const BrowserOwnedCall& call) {
  auto decoded = decodePageClickArguments(call.arguments);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  const Request* approved = call.approvedAction;
  const BrowserPageActionElementBinding* element = approved != nullptr ? approved->clickElementBinding() : nullptr;
  if (element == nullptr) return std::unexpected(pageActionViolation("page.click approval element binding missing"));
  if (auto same = requireRebuiltApproval(
          Request::makeElementClick(*element, kPageClickMethod, call.arguments, approved->programSubcallID), *approved,
          "page.click");
      !same) {
    return std::unexpected(std::move(same.error()));
  }
  if (call.invocation == nullptr) return std::unexpected(pageActionViolation("page.click invocation context missing"));
  return withTargetPages(call.connections, decoded->target,
                         [&](PageSessionConnection& pages) -> std::expected<BrowserProgramJSONValue, Failure> {
                           const ApprovedElementExpectation expected{decoded->target, decoded->snapshotID,
                                                                     decoded->elementReference};
                           auto clicked = clickApprovedElement(pages, clock, *approved, expected, *call.invocation);
                           if (!clicked) return std::unexpected(std::move(clicked.error()));
                           return elementClickResultJSON(*element, clicked->elapsedMilliseconds, 1, clicked->point);
                         });
}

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

PageActionEntry pageClickEntry(std::shared_ptr<const foundation::Clock> clock) {
  PageActionEntry entry;
  entry.prepareApproval = [clock](const PageActionApprovalCall& call) { return preparePageClickApproval(*clock, call); };
  entry.execute = [clock](const BrowserOwnedCall& call) { return executePageClick(*clock, call); };
  return entry;
}

}  // namespace browser_provider
