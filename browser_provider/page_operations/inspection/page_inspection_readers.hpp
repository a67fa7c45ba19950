#pragma once
// The structured capture of a page and the read of its visible text, as the page calls hand over to them.
#include <expected>

#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/prepared_sessions/runner/page_session_connection.hpp"
#include "foundation/concurrency/clock.hpp"

namespace browser_provider {

// "browser.page.inspect": the capture, projected against the tab's previous revision unless
// `disableDiffing`.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> inspectPage(PageSessionConnection& connection,
                                                                          const foundation::Clock& clock,
                                                                          const BrowserPageTarget& target,
                                                                          bool disableDiffing,
                                                                          BrowserProgramInvocationContext& invocation);

// "browser.page.visibleText": the text visible in the tab's viewport, read within 25 seconds.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> readVisibleText(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageTarget& target,
    BrowserProgramInvocationContext& invocation);

}  // namespace browser_provider
