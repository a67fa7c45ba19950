#pragma once
// One page operation's DevTools session on one tab: created by the operation, used by its one thread,
// dropped when it returns. It sends the operation's DevTools commands through the broker and holds the
// flat-session state that frame routing builds up.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "browser_provider/prepared_sessions/runner/browser_page_operation.hpp"
#include "browser_provider/prepared_sessions/runner/page_session_connection.hpp"
#include "browser_provider/page_state/page_identity/browser_page_target.hpp"
#include "foundation/concurrency/clock.hpp"

namespace browser_provider {

class CorvaneZurireviDebuggerPageSession {
 public:
  using TimePoint = foundation::Clock::TimePoint;
  // Each cleanup step's own time, counted from when it starts.
  static constexpr std::chrono::seconds kCleanupTime{2};

  CorvaneZurireviDebuggerPageSession(PageSessionConnection& connection, const foundation::Clock& clock,
                                     BrowserPageTarget target, CorvaneZurireviPageOperation operation,
                                     TimePoint deadline);

  // One DevTools command to the tab, or to its flat child session `sessionID`, under `deadline` (the
  // session's when none, and two minutes at most, the longest the broker grants one call), with
  // `interruptMethods` (when empty, the page dialog for the operations that change the page). The
  // command's result value.
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> sendCommand(
      std::string_view method, const foundation::Json& parameters, std::optional<TimePoint> deadline = std::nullopt,
      const std::set<std::string>& interruptMethods = {},
      const std::optional<std::string>& sessionID = std::nullopt);

  // `sendCommand` on the tab's own session with the result as its checked text, for a reader that reads a
  // large result straight from it.
  std::expected<BrowserProgramJSONText, BrowserProgramFailure> sendCommandForText(
      std::string_view method, const foundation::Json& parameters, std::optional<TimePoint> deadline = std::nullopt);

  // The tab still exists with the same identity.
  std::expected<void, BrowserProgramFailure> verifyTabIdentity();
  std::expected<void, BrowserProgramFailure> acquireDebuggerLease();
  // The lease given back; a failure is returned, never left unmapped.
  std::optional<BrowserProgramFailure> releaseDebuggerLease();
  // Ends the flat-session subscription, if one was made; on success it is forgotten.
  std::optional<BrowserProgramFailure> endFlatSessionSubscription();

  PageSessionConnection& connection() const { return *connection_; }
  const foundation::Clock& clock() const { return *clock_; }
  const BrowserPageTarget& target() const { return target_; }
  CorvaneZurireviPageOperation operation() const { return operation_; }
  TimePoint deadline() const { return deadline_; }
  TimePoint cleanupDeadline() const { return clock_->now() + kCleanupTime; }

  // Flat frame routing's state; it lives as long as the session.
  std::optional<std::string> flatSessionSubscriptionID;
  std::optional<std::string> flatAttachmentID;
  std::set<std::string, std::less<>> initializedFlatSessions;

 private:
  // The "connection.call" arguments of one command, or why its time is up.
  std::expected<foundation::JsonObject, BrowserProgramFailure> commandCall(
      std::string_view method, const foundation::Json& parameters, std::optional<TimePoint> deadline,
      const std::set<std::string>& interruptMethods, const std::optional<std::string>& sessionID) const;

  PageSessionConnection* connection_;
  const foundation::Clock* clock_;
  BrowserPageTarget target_;
  CorvaneZurireviPageOperation operation_;
  TimePoint deadline_;
};

}  // namespace browser_provider
