#pragma once
// "browser.page.waitFor": polls one tab in a prepared page session of its own until the condition holds or
// the time-out passes. Load waits poll once at the start and again at each debugger event of the tab; text
// and element waits poll every 100 ms. Nothing is sent that changes the page.
#include <cstdint>
#include <expected>

#include "browser_provider/page_operations/page_waits/page_wait_condition.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

// The match inside a prepared session whose deadline is the wait's; an element condition needs its
// reference, resolved before the session.
std::expected<BrowserPageWaitMatch, BrowserProgramFailure> performPageWait(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageWaitCondition& condition,
    const std::optional<BrowserPageElementWaitReference>& reference, std::int64_t timeoutMilliseconds);

// The whole wait and its result object. `timeoutMilliseconds` is 1 to 3,000, checked by the caller.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> waitForPageCondition(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageTarget& target,
    const BrowserPageWaitCondition& condition, std::int64_t timeoutMilliseconds,
    BrowserProgramInvocationContext& invocation);

}  // namespace browser_provider
