#pragma once
// A "browser.locator.execute" query run on a tab: its own page session, and attempts that each resolve the
// plan's frame path anew, run the page script once and check that the main document and the frame path
// still stand. Only "waitFor" polls, until its state is reached or the deadline passes, and always in the
// document it began in: a navigation while it waits is documentChanged.
#include <expected>

#include "browser_provider/locator/page_script/browser_locator_execution_request.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

// The query's value ({} for a "waitFor" reached) under a session that ends two seconds after the query's
// own time-out.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> executeLocatorRequest(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserLocatorExecutionRequest& request);

// The attempts of `request` in a prepared `session`, the last one starting before `deadline`.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> evaluateLocatorRequest(
    CorvaneZurireviDebuggerPageSession& session, const BrowserLocatorExecutionRequest& request,
    CorvaneZurireviDebuggerPageSession::TimePoint deadline);

}  // namespace browser_provider
