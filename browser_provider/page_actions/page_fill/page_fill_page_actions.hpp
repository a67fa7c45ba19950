#pragma once
// "browser.page.fill" in the page action dispatch: the approval binds the control a snapshot reference
// names, as the page shows it, and the value, checked against that control; the approved call rebuilds the
// request from the approved binding and hands it to the fill executor, which writes and verifies the text.
#include "browser_provider/page_actions/entries/page_action_entry.hpp"

namespace browser_provider {

// The request shown to the user for `fill`, assembled the same way before approval and when the approved
// request is rebuilt.
BrowserProgramActionApprovalBuild makeFillApprovalRequest(const BrowserPageFillBinding& fill,
                                                          const foundation::Json& arguments,
                                                          std::string_view programSubcallID);

void addPageFillPageActions(PageActionEntries& entries, const PageActionServices& services);

}  // namespace browser_provider
