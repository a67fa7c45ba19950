#pragma once
// "browser.page.axClick" and "browser.page.axScroll": the element an index of the caller's accessibility
// revision names, clicked, or scrolled by pages. The approval is asked as an element click of
// "browser.page.click" or a "browser.page.scroll" of the element; the execution proves that neither the
// indexed element nor the request changed since then. Neither changes the index store.
#include <cstdint>
#include <expected>
#include <memory>
#include <string_view>

#include "browser_provider/accessibility/pointer_actions/element_clicks/approved_element_click.hpp"
#include "browser_provider/accessibility/revisions/browser_ax_revision_store.hpp"
#include "browser_provider/approvals/bindings/browser_page_geometry.hpp"
#include "browser_provider/page_actions/entries/page_action_entry.hpp"

namespace browser_provider {

// What the index calls read: the clock of their sessions and the index store.
struct AXIndexServices {
  std::shared_ptr<const foundation::Clock> clock;
  std::shared_ptr<BrowserAXRevisionStore> axRevisions;
};

// The call's own page state and connections.
struct AXIndexCall {
  const foundation::Json& arguments;
  BrowserProgramInvocationContext& invocation;
  const AXActionPages& pages;
};

// Scroll pages, as every page scroll takes them: 0.1 to 10.
inline constexpr double kAXScrollPagesMinimum = 0.1;
inline constexpr double kAXScrollPagesMaximum = 10;

BrowserAXScope axIndexScope(const BrowserProgramInvocationContext& invocation, const BrowserPageTarget& target);

// "up", "down", "left" or "right", or the one-letter alias of one; nothing otherwise.
std::optional<BrowserPageScrollDirection> axScrollDirection(std::string_view text);

std::expected<BrowserProgramActionApprovalRequest, BrowserProgramFailure> prepareAXClickApproval(
    const AXIndexServices& services, const AXIndexCall& call, std::string_view programSubcallID);
// The element click result object.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> axClick(
    const AXIndexServices& services, const AXIndexCall& call, const BrowserProgramActionApprovalRequest* approved);

std::expected<BrowserProgramActionApprovalRequest, BrowserProgramFailure> prepareAXScrollApproval(
    const AXIndexServices& services, const AXIndexCall& call, std::string_view programSubcallID);
// The scroll result object.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> axScroll(
    const AXIndexServices& services, const AXIndexCall& call, const BrowserProgramActionApprovalRequest* approved);

// The pages of the call's target through the call's broker, acquired when first opened.
AXActionPages acquiredAXPages(BrowserConnectionAcquiring& connections);

void addAXIndexCalls(PageActionEntries& entries, const AXIndexServices& services);

}  // namespace browser_provider
