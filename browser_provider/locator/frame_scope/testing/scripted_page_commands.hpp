#pragma once
// For tests: a page-session connection whose DevTools answers come from a script, for the answers no real
// page gives (a wrong shape, an unacknowledged release, a frame tree over the limits). Commands the script
// leaves go to `inner`, a real browser, when one is given; every command is noted with its parameters.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "browser_provider/prepared_sessions/runner/page_session_connection.hpp"

namespace browser_provider::testing {

struct ScriptedPageCommand {
  std::string method;
  foundation::Json parameters;
  std::optional<std::string> sessionID;
};

class ScriptedPageCommands final : public PageSessionConnection {
 public:
  using Answer = std::expected<BrowserProgramJSONValue, BrowserProgramFailure>;
  // An answer, or none to pass the command on. It may throw, as a connection's own fault would.
  using Script = std::function<std::optional<Answer>(const ScriptedPageCommand&)>;

  explicit ScriptedPageCommands(Script script, PageSessionConnection* inner = nullptr);

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> call(const foundation::JsonObject& arguments) override;
  std::expected<void, BrowserProgramFailure> acquireDebuggerLease(std::int64_t tabID, TimePoint deadline) override;
  std::expected<void, BrowserProgramFailure> releaseDebuggerLease(std::int64_t tabID, TimePoint deadline) override;
  std::expected<std::string, BrowserProgramFailure> prepareFlatSessions(std::int64_t tabID,
                                                                        TimePoint deadline) override;
  std::expected<DebuggerFlatSessionSnapshot, BrowserProgramFailure> flatSessionSnapshot(std::int64_t tabID,
                                                                                        TimePoint deadline) override;
  std::expected<std::string, BrowserProgramFailure> subscribeDebuggerEvents(std::int64_t tabID,
                                                                           TimePoint deadline) override;
  std::expected<std::optional<BrowserProgramJSONValue>, BrowserProgramFailure> waitForDebuggerEvent(
      const std::string& subscriptionID, TimePoint deadline) override;
  std::expected<void, BrowserProgramFailure> unsubscribeDebuggerEvents(const std::string& subscriptionID,
                                                                       TimePoint deadline) override;

  std::vector<ScriptedPageCommand> commands;
  // The methods of `commands`, in order.
  std::vector<std::string> methods() const;

 private:
  Script script_;
  PageSessionConnection* inner_;
};

}  // namespace browser_provider::testing
