#pragma once
// The history entry a back or forward move goes to, read from the tab's session history together with the
// entry it leaves and the document shown, so an approval binds one exact move.
#include <expected>

#include "browser_provider/approvals/action_approval/browser_page_history_transition.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"
#include "browser_provider/prepared_sessions/runner/page_session_connection.hpp"
#include "foundation/concurrency/clock.hpp"

namespace browser_provider {

// A history entry's URL: not empty, at most this many bytes, without control characters.
inline constexpr std::size_t kHistoryEntryURLMaximumBytes = 32'768;

// "back" or "forward".
std::string_view historyDirectionWord(bool forward);

// The move from the current entry of "Page.getNavigationHistory", which must show `mainFrame`, to the
// adjacent one; only a web document (HTTP or HTTPS, a host, no user information) is a destination.
std::expected<BrowserPageHistoryTransition, BrowserProgramFailure> readHistoryTransition(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageMainFrame& mainFrame, bool forward);

// One entry of the history list at `index`: {"id" >= 0, "url"}.
std::expected<BrowserPageHistoryEntry, BrowserProgramFailure> decodeHistoryEntry(const foundation::Json& entry,
                                                                                std::int64_t index);

// The transition read in a page session of its own (operation `history`, ten seconds), for the approval.
std::expected<BrowserPageHistoryTransition, BrowserProgramFailure> prepareHistoryTransition(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageTarget& target, bool forward);

}  // namespace browser_provider
