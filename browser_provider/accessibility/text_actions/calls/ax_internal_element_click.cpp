#include "browser_provider/accessibility/text_actions/calls/ax_internal_element_click.hpp"

#include <string>
#include <utility>

#include "foundation/text/uuid.hpp"

namespace browser_provider {

std::expected<AXInternalElementClick, BrowserProgramFailure> clickIndexedElement(
    PageSessionConnection& pages, const foundation::Clock& clock, const BrowserPageActionElementBinding& element,
    const AXIndexedBindingLookup& lookUpAgain, std::string_view changedReason, std::string_view subcallPrefix,
    const foundation::Json& arguments, BrowserProgramInvocationContext& invocation) {
  auto revalidated = revalidateElementForClick(pages, clock, element);
  if (!revalidated) return std::unexpected(std::move(revalidated.error()));
  auto again = lookUpAgain();
  if (!again) return std::unexpected(std::move(again.error()));
  if (!isEqual(*again, *revalidated)) {
    return std::unexpected(BrowserProgramFailure::stalePageReference(std::string(changedReason)));
  }
  const std::string subcallID = std::string(subcallPrefix) + foundation::Uuid::random().lowercaseText();
  auto request =
      BrowserProgramActionApprovalRequest::makeElementClick(*revalidated, kPageClickMethod, arguments, subcallID);
  if (!request) return std::unexpected(std::move(request.error()));
  const ApprovedElementExpectation expected{revalidated->target, revalidated->snapshotID,
                                            revalidated->elementReference};
  auto clicked = clickApprovedElement(pages, clock, *request, expected, invocation);
  if (!clicked) return std::unexpected(std::move(clicked.error()));
  return AXInternalElementClick{std::move(*revalidated), *clicked};
}

}  // namespace browser_provider
