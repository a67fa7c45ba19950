#pragma once
// "browser.page.select" in the page action dispatch: the approval binds the control the snapshot reference
// names, as the page shows it, and the options the request resolves to; the approved call rebuilds that
// request, checks that it describes this call and selects in a page session of its own.
#include "browser_provider/page_actions/entries/page_action_entry.hpp"

namespace browser_provider {

// The request shown to the user for `select`, assembled the same way before approval and when the approved
// request is rebuilt.
BrowserProgramActionApprovalBuild makeSelectApprovalRequest(const BrowserPageSelectBinding& select,
                                                            const foundation::Json& arguments,
                                                            std::string_view programSubcallID);

void addNativeSelectPageActions(PageActionEntries& entries, const PageActionServices& services);

}  // namespace browser_provider
