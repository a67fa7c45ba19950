#pragma once
// The values every message on the broker socket is built from, and the decoders that read one member of
// a request's "arguments". A decoder refuses with the worker-protocol violation whose text names the
// rule, so a malformed argument is answered in a response and never ends the connection.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

// The protocol version, a string in every message.
inline constexpr std::string_view kBrokerProtocolVersion = "1";

// Milliseconds a "timeoutMs" may ask for: 1 through two minutes.
inline constexpr std::int64_t kBrokerTimeoutMaximumMilliseconds = 120'000;

// The whole milliseconds left until `deadline`, rounded up, from 1 to 2,147,483,647;
// browserCommandDeadlineExceeded (`deadlineName`) when none are left, so nothing is sent.
std::expected<std::int64_t, BrowserProgramFailure> remainingDeadlineMilliseconds(
    std::chrono::steady_clock::time_point deadline, std::string_view deadlineName,
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

// The browser connection a request names: the two identifiers of its discovery record.
struct BrowserConnectionBrokerTarget {
  std::string browserInstanceID;
  std::string connectionID;
  friend bool operator==(const BrowserConnectionBrokerTarget&, const BrowserConnectionBrokerTarget&) = default;
  friend auto operator<=>(const BrowserConnectionBrokerTarget&, const BrowserConnectionBrokerTarget&) = default;
};

// {"browserInstanceId", "connectionId"}.
BrowserProgramJSONValue toJSON(const BrowserConnectionBrokerTarget& target);

// The texts of the refusals, as they travel.
namespace broker_refusal {
inline constexpr std::string_view targetInvalid = "broker target invalid";
inline constexpr std::string_view timeoutInvalid = "broker timeout invalid";
inline constexpr std::string_view timeoutMissing = "broker timeout missing";
inline constexpr std::string_view positiveIntegerInvalid = "broker positive integer invalid";
inline constexpr std::string_view stringArrayInvalid = "broker string array invalid";
inline constexpr std::string_view requestInvalid = "broker request invalid";
}  // namespace broker_refusal

// The worker-protocol violation carrying `text`.
BrowserProgramFailure brokerProtocolViolation(std::string_view text);

// An object whose "browserInstanceId" and "connectionId" are bounded identifiers (other members are not
// read); an absent target (nullptr) fails the same way: "broker target invalid".
std::expected<BrowserConnectionBrokerTarget, BrowserProgramFailure> decodeBrokerTarget(
    const foundation::Json* target);

// A set of bounded identifiers; duplicates merge and the order is not kept.
using BrokerStringSet = std::set<std::string, std::less<>>;

// Each reads `key` of `arguments`.
// Absent: no time-out (the operation decides); an integer 1..120000: that many milliseconds; anything
// else: "broker timeout invalid".
std::expected<std::optional<std::chrono::milliseconds>, BrowserProgramFailure> decodeBrokerTimeout(
    const foundation::JsonObject& arguments, std::string_view key = "timeoutMs");
// The same, with an absent key refused: "broker timeout missing".
std::expected<std::chrono::milliseconds, BrowserProgramFailure> decodeRequiredBrokerTimeout(
    const foundation::JsonObject& arguments, std::string_view key = "timeoutMs");
// Present and an integer of at least 1, else "broker positive integer invalid".
std::expected<std::int64_t, BrowserProgramFailure> decodeBrokerPositiveInteger(const foundation::JsonObject& arguments,
                                                                              std::string_view key);
// Absent: no set; an array of bounded identifiers: the set; anything else "broker string array invalid".
std::expected<std::optional<BrokerStringSet>, BrowserProgramFailure> decodeBrokerStringSet(
    const foundation::JsonObject& arguments, std::string_view key);

// The wire forms the decoders read back.
BrowserProgramJSONValue brokerTimeoutJSON(std::chrono::milliseconds timeout);
BrowserProgramJSONValue brokerStringSetJSON(const BrokerStringSet& set);

}  // namespace browser_provider
