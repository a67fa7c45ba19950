#pragma once
// What a page session asks of its browser connection, and nothing more: broker calls of the extension
// API, the tab's debugger lease, and the flat-session subscription of the tab. The broker client
// implements it; tests put a real browser behind it.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "browser_provider/page_session/flat_sessions/debugger_flat_session_registry.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_outline.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "foundation/json/json.hpp"

namespace browser_provider {

class PageSessionConnection {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~PageSessionConnection() = default;

  // The broker operation "connection.call" with its arguments object ("namespace", "method",
  // "arguments", "resultContract", "interruptMethods", "preserveConnectionOnResponseSilence",
  // "timeoutMs"); the call's result value.
  virtual std::expected<BrowserProgramJSONValue, BrowserProgramFailure> call(const foundation::JsonObject& arguments) = 0;
  // The same call for a reader that reads a large result straight from its text, checked as the value's
  // decoder checks it. A connection that has no text of its own gives the encoding of `call`'s result.
  virtual std::expected<BrowserProgramJSONText, BrowserProgramFailure> callForText(
      const foundation::JsonObject& arguments);

  virtual std::expected<void, BrowserProgramFailure> acquireDebuggerLease(std::int64_t tabID, TimePoint deadline) = 0;
  virtual std::expected<void, BrowserProgramFailure> releaseDebuggerLease(std::int64_t tabID, TimePoint deadline) = 0;

  // Turns on the tab's flat sessions and subscribes to their events; the subscription's identifier.
  virtual std::expected<std::string, BrowserProgramFailure> prepareFlatSessions(std::int64_t tabID,
                                                                               TimePoint deadline) = 0;
  virtual std::expected<DebuggerFlatSessionSnapshot, BrowserProgramFailure> flatSessionSnapshot(
      std::int64_t tabID, TimePoint deadline) = 0;
  // Subscribes to every debugger event of the tab, with no dialog interruption source; the subscription's
  // identifier. A connection that carries no event subscriptions refuses it.
  virtual std::expected<std::string, BrowserProgramFailure> subscribeDebuggerEvents(std::int64_t tabID,
                                                                                   TimePoint deadline);
  // The next event of the subscription, or none when the deadline came first.
  virtual std::expected<std::optional<BrowserProgramJSONValue>, BrowserProgramFailure> waitForDebuggerEvent(
      const std::string& subscriptionID, TimePoint deadline) = 0;
  virtual std::expected<void, BrowserProgramFailure> unsubscribeDebuggerEvents(const std::string& subscriptionID,
                                                                              TimePoint deadline) = 0;
};

inline std::expected<BrowserProgramJSONText, BrowserProgramFailure> PageSessionConnection::callForText(
    const foundation::JsonObject& arguments) {
  auto result = call(arguments);
  if (!result) return std::unexpected(std::move(result.error()));
  auto text = encodedData(*result);
  if (!text) return std::unexpected(BrowserProgramFailure::workerProtocolViolation("unsupported JSON value"));
  const std::size_t length = text->size();
  return BrowserProgramJSONText{std::move(*text), 0, length};
}

inline std::expected<std::string, BrowserProgramFailure> PageSessionConnection::subscribeDebuggerEvents(std::int64_t,
                                                                                                       TimePoint) {
  return std::unexpected(BrowserProgramFailure::browserMethodUnavailable("debugger.subscribe"));
}

}  // namespace browser_provider
