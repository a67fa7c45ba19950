#pragma once
// "browser.page.axState": the tab's inspection, taken without diffing, recorded as the scope's index
// revision and answered as its state text; an inspection that did not plainly succeed is answered as it is.
#include <expected>

#include "browser_provider/accessibility/service/accessibility_services.hpp"
#include "browser_provider/page_actions/entries/page_action_entry.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"

namespace browser_provider {

// The tab's live main frame, read in a page session of its own; documentChanged unless it still has the
// frame id and loader id of `expected` (the URL may have moved within the document).
std::expected<BrowserPageMainFrame, BrowserProgramFailure> readAXStateMainFrame(PageSessionConnection& pages,
                                                                                const foundation::Clock& clock,
                                                                                const BrowserPageTarget& target,
                                                                                const BrowserPageMainFrame& expected);

// The state read over the tab's page sessions: the state result, or the inspection as it came.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> readAXState(PageSessionConnection& pages,
                                                                          const foundation::Clock& clock,
                                                                          const BrowserPageInspectArguments& arguments,
                                                                          BrowserProgramInvocationContext& invocation,
                                                                          BrowserAXRevisionStore& store);

void addAXStateCall(PageActionEntries& entries, const AccessibilityServices& services);

}  // namespace browser_provider
