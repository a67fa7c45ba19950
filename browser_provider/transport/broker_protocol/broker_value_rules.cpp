#include "browser_provider/transport/broker_protocol/broker_value_rules.hpp"

#include <algorithm>
#include <limits>

#include "browser_provider/values/identifier/bounded_identifier.hpp"

namespace browser_provider {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

BrowserProgramJSONValue toJSON(const BrowserConnectionBrokerTarget& target) {
  return JsonObject{{"browserInstanceId", target.browserInstanceID}, {"connectionId", target.connectionID}};
}

BrowserProgramFailure brokerProtocolViolation(std::string_view text) {
  return BrowserProgramFailure::workerProtocolViolation(std::string(text));
}

std::expected<BrowserConnectionBrokerTarget, BrowserProgramFailure> decodeBrokerTarget(const Json* target) {
  const Json* browserInstance = target != nullptr ? target->find("browserInstanceId") : nullptr;
  const Json* connection = target != nullptr ? target->find("connectionId") : nullptr;
  const std::string* browserInstanceID = browserInstance != nullptr ? boundedIdentifierText(*browserInstance) : nullptr;
  const std::string* connectionID = connection != nullptr ? boundedIdentifierText(*connection) : nullptr;
  if (browserInstanceID == nullptr || connectionID == nullptr) {
    return std::unexpected(brokerProtocolViolation(broker_refusal::targetInvalid));
  }
  return BrowserConnectionBrokerTarget{*browserInstanceID, *connectionID};
}

std::expected<std::optional<std::chrono::milliseconds>, BrowserProgramFailure> decodeBrokerTimeout(
    const JsonObject& arguments, std::string_view key) {
  const Json* value = foundation::findMember(arguments, key);
  if (value == nullptr) return std::nullopt;
  const auto milliseconds = integerValue(*value);
  if (!milliseconds || *milliseconds < 1 || *milliseconds > kBrokerTimeoutMaximumMilliseconds) {
    return std::unexpected(brokerProtocolViolation(broker_refusal::timeoutInvalid));
  }
  return std::chrono::milliseconds(*milliseconds);
}

std::expected<std::chrono::milliseconds, BrowserProgramFailure> decodeRequiredBrokerTimeout(
    const JsonObject& arguments, std::string_view key) {
  auto timeout = decodeBrokerTimeout(arguments, key);
  if (!timeout) return std::unexpected(std::move(timeout).error());
  if (!*timeout) return std::unexpected(brokerProtocolViolation(broker_refusal::timeoutMissing));
  return **timeout;
}

std::expected<std::int64_t, BrowserProgramFailure> decodeBrokerPositiveInteger(const JsonObject& arguments,
                                                                              std::string_view key) {
  const Json* value = foundation::findMember(arguments, key);
  const auto integer = value != nullptr ? integerValue(*value) : std::nullopt;
  if (!integer || *integer < 1) return std::unexpected(brokerProtocolViolation(broker_refusal::positiveIntegerInvalid));
  return *integer;
}

std::expected<std::optional<BrokerStringSet>, BrowserProgramFailure> decodeBrokerStringSet(const JsonObject& arguments,
                                                                                          std::string_view key) {
  const Json* value = foundation::findMember(arguments, key);
  if (value == nullptr) return std::nullopt;
  const JsonArray* elements = value->ifArray();
  if (elements == nullptr) return std::unexpected(brokerProtocolViolation(broker_refusal::stringArrayInvalid));
  BrokerStringSet set;
  for (const Json& element : *elements) {
    const std::string* text = boundedIdentifierText(element);
    if (text == nullptr) return std::unexpected(brokerProtocolViolation(broker_refusal::stringArrayInvalid));
    set.insert(*text);
  }
  return set;
}

BrowserProgramJSONValue brokerTimeoutJSON(std::chrono::milliseconds timeout) {
  return Json(static_cast<std::int64_t>(timeout.count()));
}

BrowserProgramJSONValue brokerStringSetJSON(const BrokerStringSet& set) {
  JsonArray elements;
  elements.reserve(set.size());
  for (const auto& member : set) elements.emplace_back(member);
  return elements;
}

std::expected<std::int64_t, BrowserProgramFailure> remainingDeadlineMilliseconds(
    std::chrono::steady_clock::time_point deadline, std::string_view deadlineName,
    std::chrono::steady_clock::time_point now) {
  if (deadline <= now) return std::unexpected(BrowserProgramFailure::browserCommandDeadlineExceeded(std::string(deadlineName)));
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
  return std::clamp<std::int64_t>(left, 1, std::numeric_limits<std::int32_t>::max());
}

}  // namespace browser_provider
