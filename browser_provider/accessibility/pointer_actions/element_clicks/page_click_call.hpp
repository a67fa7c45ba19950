#pragma once
// "browser.page.click": the element an earlier snapshot of the same tool call named by its snapshot id and
// element reference. The approval names that exact element as the live page shows it; the execution
// proves the approval still describes this very call, then clicks the element once.
#include <expected>
#include <string>

#include "browser_provider/accessibility/pointer_actions/element_clicks/approved_element_click.hpp"
#include "browser_provider/page_actions/entries/page_action_entry.hpp"

namespace browser_provider {

struct PageClickArguments {
  BrowserPageTarget target;
  std::string snapshotID;
  std::string elementReference;
};

// Exactly {"target", "snapshotId", "elementRef"}; "browser.page.click arguments invalid" otherwise, a bad
// target the decoder's own failure.
std::expected<PageClickArguments, BrowserProgramFailure> decodePageClickArguments(const foundation::Json& arguments);

struct PageClickCall {
  const foundation::Json& arguments;
  BrowserProgramInvocationContext& invocation;
  const AXActionPages& pages;
};

std::expected<BrowserProgramActionApprovalRequest, BrowserProgramFailure> preparePageClickApproval(
    const foundation::Clock& clock, const PageClickCall& call, std::string_view programSubcallID);
// The element click result object.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> executePageClick(
    const foundation::Clock& clock, const PageClickCall& call, const BrowserProgramActionApprovalRequest* approved);

PageActionEntry pageClickEntry(std::shared_ptr<const foundation::Clock> clock);

}  // namespace browser_provider
