#pragma once
// The life of a canonical capture token: "browser.page.axCanonicalStage" reads the tab's capture and files
// it pending, "...Commit" makes it the scope's active capture once the live frames still match it,
// "...Bind" turns one of its nodes into an internal index of the index store, "...Discard" drops a pending
// one. Every argument refusal is "canonical AX internal arguments invalid", a bad target the decoder's own.
#include <expected>

#include "browser_provider/accessibility/service/accessibility_services.hpp"
#include "browser_provider/page_actions/entries/page_action_entry.hpp"

namespace browser_provider {

// The candidate's topology proven against the live tab in a page session of its own.
std::expected<void, BrowserProgramFailure> verifyCanonicalCaptureTopology(PageSessionConnection& pages,
                                                                          const foundation::Clock& clock,
                                                                          const BrowserPageTarget& target,
                                                                          const BrowserAXCaptureTopology& topology);

// The tab's capture read and staged in `scope` for the run `invocationID`: the stage call's result.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> stageCanonicalCapture(
    PageSessionConnection& pages, const AccessibilityServices& services, const BrowserAXScope& scope,
    std::string_view invocationID);
// The pending capture `token` of `scope` made active once the live frames still match it: {"committed": true}.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> commitCanonicalCapture(
    PageSessionConnection& pages, const AccessibilityServices& services, const BrowserAXScope& scope,
    std::string_view token);

void addCanonicalTokenCalls(PageActionEntries& entries, const AccessibilityServices& services);

}  // namespace browser_provider
