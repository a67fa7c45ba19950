#pragma once
// What the pointer operations (a drag, a move, a wheel at a point) share inside their page session: the
// session run, the approved document checked against the live main frame, and the members every pointer
// result carries.
#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/bindings/browser_page_pointer_binding.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"

namespace browser_provider {

// Whether the tab's main frame still shows `document` (frame id, loader id and URL); a failed read passes.
std::expected<bool, BrowserProgramFailure> showsDocument(CorvaneZurireviDebuggerPageSession& session,
                                                         const BrowserPageMainFrame& document);

// Whole milliseconds from `start` to now, truncated, never negative.
std::int64_t elapsedMillisecondsSince(const foundation::Clock& clock, foundation::Clock::TimePoint start);

// Every pointer operation's session ends ten seconds after it starts.
inline constexpr std::chrono::seconds kPointerSessionTime{10};

// `step` in a prepared session of `operation` on `target`; `elapsedMilliseconds` counts from before the
// session's creation to the end of its cleanup.
template <class Step>
auto runPointerSession(PageSessionConnection& connection, const foundation::Clock& clock,
                       const BrowserPageTarget& target, CorvaneZurireviPageOperation operation,
                       std::int64_t& elapsedMilliseconds, Step&& step) {
  const auto started = clock.now();
  CorvaneZurireviDebuggerPageSession session(connection, clock, target, operation, started + kPointerSessionTime);
  auto outcome = runPrepared(session, step);
  elapsedMilliseconds = elapsedMillisecondsSince(clock, started);
  return outcome;
}

// "status", "target", "operation", "sourceDocument", "elapsedMilliseconds" and the closing members of an
// untrusted page result; the operation adds "input" and its own.
foundation::JsonObject pointerResult(std::string_view operation, const BrowserPagePointerMoveBinding& binding,
                                     std::int64_t elapsedMilliseconds);

}  // namespace browser_provider
