#pragma once
// What the provider's broker client is given at start-up, the checks made before it connects, and the
// one rule that turns a request's "timeoutMs" into what is sent and how long its answer may take.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "foundation/json/json.hpp"

namespace browser_provider {

inline constexpr std::string_view kBrokerSocketVariable = "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_SOCKET";
inline constexpr std::string_view kBrokerNonceVariable = "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_NONCE";
inline constexpr std::string_view kBrokerGenerationVariable =
    "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_RUNTIME_GENERATION";

inline constexpr std::size_t kBrokerNonceMaximumBytes = 1024;

// Taken from the environment as they are; absent variables give absent values. The nonce admits this
// process to the broker: never log it.
struct BrokerClientSettings {
  std::optional<std::string> socketPath;
  std::optional<std::string> nonce;
  std::optional<std::string> expectedGeneration;
  std::string initialClientID;
};

BrokerClientSettings brokerClientSettingsFrom(const std::map<std::string, std::string, std::less<>>& environment,
                                              std::string initialClientID);

// bridgeHandshakeInvalid "connection-broker-not-configured" (no socket path, or no nonce of 1 to 1024
// bytes) or "connection-broker-generation-invalid" (an expected generation that is no 36-byte UUID).
std::expected<void, BrowserProgramFailure> checkBrokerClientSettings(const BrokerClientSettings& settings);

// The send time-out of the broker socket, and the wait for an answer to a request without "timeoutMs".
inline constexpr std::chrono::milliseconds kBrokerSocketTimeout{10'000};
// How much longer than its own "timeoutMs" a request's answer may take: the broker's reply travels
// after the operation's own deadline has passed.
inline constexpr std::chrono::milliseconds kBrokerAnswerMargin{2'000};

// `arguments` as sent: an integer "timeoutMs" above the protocol's 120,000 becomes 120,000 (a caller's
// far deadline would otherwise be refused by the broker), everything else unchanged.
foundation::JsonObject brokerRequestArguments(foundation::JsonObject arguments);
// The longest a single read of the answer to `sentArguments` may wait: its "timeoutMs" plus the margin,
// kBrokerSocketTimeout when it has none. A long operation is never cut short by the socket's time-out.
std::chrono::milliseconds brokerAnswerWait(const foundation::JsonObject& sentArguments);

}  // namespace browser_provider
