#pragma once
// The values a browser connection's broker operations send and return: the "timeoutMs" a deadline
// becomes, subscription ids, flat-session snapshots, debugger lifecycle events and download events, each
// read from a broker result that is trusted in nothing.
#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "browser_provider/page_session/flat_sessions/debugger_flat_session_registry.hpp"
#include "browser_provider/transport/broker_protocol/broker_event_values.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

using BrowserConnectionClock = std::chrono::steady_clock;

// The result of `operation` failing its check: "connection-broker-result-invalid".
BrowserProgramFailure brokerOperationResultInvalid(std::string_view operation);

// A string, or an object whose "subscriptionId" is one, of 1 to 1024 bytes.
std::expected<std::string, BrowserProgramFailure> decodeBrokerSubscriptionID(const foundation::Json& result,
                                                                             std::string_view operation);

// {"attachmentId": non-empty, "children": [{"sessionId", "targetId", "parentSessionId"?}]} in the broker's order.
std::expected<DebuggerFlatSessionSnapshot, BrowserProgramFailure> decodeFlatSessionsSnapshot(
    const foundation::Json& result);

// Null: no event within the time-out.
std::expected<std::optional<CorvaneZurireviDebuggerLifecycleEvent>, BrowserProgramFailure> decodeDebuggerLifecycleEvent(
    const foundation::Json& result);

// Null: the queue is empty.
std::expected<std::optional<CorvaneZurireviDownloadEvent>, BrowserProgramFailure> decodeDownloadEvent(
    const foundation::Json& result, std::string_view operation);

}  // namespace browser_provider
