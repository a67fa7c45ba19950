#pragma once
// For tests: a page-session connection whose far end is a real chromium over its debugging pipe. It
// plays the broker, native host and extension a page session talks to in the product: "tabs.get" and
// "debugger.sendCommand" calls, the debugger lease as a flat attachment to the tab's target, and the
// tab's flat sessions kept by the broker's own registry from the browser's Target events.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "browser_provider/page_session/flat_sessions/debugger_flat_session_registry.hpp"
#include "browser_provider/prepared_sessions/frames/testing/chromium_debugging_pipe.hpp"
#include "browser_provider/prepared_sessions/runner/page_session_connection.hpp"

namespace browser_provider::testing {

class ChromiumPageConnection final : public PageSessionConnection {
 public:
  explicit ChromiumPageConnection(ChromiumDebuggingPipe& browser);

  // A new tab showing `url`, loaded; its tab id.
  std::expected<std::int64_t, std::string> openTab(const std::string& url);

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> call(const foundation::JsonObject& arguments) override;
  std::expected<void, BrowserProgramFailure> acquireDebuggerLease(std::int64_t tabID, TimePoint deadline) override;
  std::expected<void, BrowserProgramFailure> releaseDebuggerLease(std::int64_t tabID, TimePoint deadline) override;
  std::expected<std::string, BrowserProgramFailure> prepareFlatSessions(std::int64_t tabID, TimePoint deadline) override;
  std::expected<DebuggerFlatSessionSnapshot, BrowserProgramFailure> flatSessionSnapshot(std::int64_t tabID,
                                                                                       TimePoint deadline) override;
  // The events of the tab only; a flat-session subscription sees every event.
  std::expected<std::string, BrowserProgramFailure> subscribeDebuggerEvents(std::int64_t tabID,
                                                                           TimePoint deadline) override;
  std::expected<std::optional<BrowserProgramJSONValue>, BrowserProgramFailure> waitForDebuggerEvent(
      const std::string& subscriptionID, TimePoint deadline) override;
  std::expected<void, BrowserProgramFailure> unsubscribeDebuggerEvents(const std::string& subscriptionID,
                                                                      TimePoint deadline) override;

  // Every DevTools command sent for a page session: method and flat session (none: the tab's root).
  std::vector<std::pair<std::string, std::optional<std::string>>> commands;
  std::vector<std::string> endedSubscriptions;

 private:
  struct Tab {
    std::string targetID;
    std::optional<std::string> rootSessionID;
  };
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> debuggerCommand(const foundation::JsonArray& arguments,
                                                                              std::int64_t timeoutMilliseconds);
  // Events read so far, fed to the registry; `deadline` bounds the wait for the first one.
  std::optional<foundation::JsonObject> takeEvent(TimePoint deadline);
  std::optional<std::int64_t> tabOfSession(const std::string& sessionID) const;

  ChromiumDebuggingPipe* browser_;
  DebuggerFlatSessionRegistry registry_;
  std::map<std::int64_t, Tab> tabs_;
  std::int64_t nextTabID_ = 1;
  std::map<std::string, std::int64_t, std::less<>> eventSubscriptions_;
};

}  // namespace browser_provider::testing
