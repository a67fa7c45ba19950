#pragma once
// "browser.page.press" in the page action dispatch. Its approval is built from one live look at the tab:
// the element re-read in its own page session, or the document whose focus the key would go to. The
// approved call proves that the approval is this call's, then presses in a page session of its own.
#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/bindings/browser_page_press_binding.hpp"
#include "browser_provider/page_actions/entries/page_action_entry.hpp"

namespace browser_provider {

// The approval request of a page press bound to `press`, as it is built and rebuilt.
BrowserProgramActionApprovalBuild pagePressApprovalRequest(const BrowserPagePressBinding& press,
                                                           const foundation::Json& arguments,
                                                           std::string_view programSubcallID);

void addKeyPressPageActions(PageActionEntries& entries, const PageActionServices& services);

}  // namespace browser_provider
