#pragma once
// Which identity fields of a tab's main-frame document changed under a page read.
#include <vector>

#include "browser_provider/page_state/page_identity/browser_page_main_frame.hpp"
#include "browser_provider/values/failure/failure_kinds.hpp"

namespace browser_provider {

// The fields in which the two documents differ, in the order frame id, loader id, URL; empty for the
// same document.
std::vector<BrowserDocumentIdentityField> changedDocumentIdentityFields(const BrowserPageMainFrame& before,
                                                                        const BrowserPageMainFrame& after);

}  // namespace browser_provider
