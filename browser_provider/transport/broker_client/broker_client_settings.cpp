#include "browser_provider/transport/broker_client/broker_client_settings.hpp"

#include <algorithm>

#include "browser_provider/transport/broker_protocol/broker_value_rules.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {

namespace {

std::optional<std::string> variable(const std::map<std::string, std::string, std::less<>>& environment,
                                    std::string_view name) {
  const auto found = environment.find(name);
  if (found == environment.end()) return std::nullopt;
  return found->second;
}

bool presentAndNonEmpty(const std::optional<std::string>& value) { return value && !value->empty(); }

}  // namespace

BrokerClientSettings brokerClientSettingsFrom(const std::map<std::string, std::string, std::less<>>& environment,
                                              std::string initialClientID) {
  return {variable(environment, kBrokerSocketVariable), variable(environment, kBrokerNonceVariable),
          variable(environment, kBrokerGenerationVariable), std::move(initialClientID)};
}

std::expected<void, BrowserProgramFailure> checkBrokerClientSettings(const BrokerClientSettings& settings) {
  if (!presentAndNonEmpty(settings.socketPath) || !presentAndNonEmpty(settings.nonce) ||
      settings.nonce->size() > kBrokerNonceMaximumBytes) {
    return std::unexpected(BrowserProgramFailure::bridgeHandshakeInvalid("connection-broker-not-configured"));
  }
  if (settings.expectedGeneration &&
      (settings.expectedGeneration->size() != 36 || !foundation::Uuid::parse(*settings.expectedGeneration))) {
    return std::unexpected(BrowserProgramFailure::bridgeHandshakeInvalid("connection-broker-generation-invalid"));
  }
  return {};
}

foundation::JsonObject brokerRequestArguments(foundation::JsonObject arguments) {
  const auto timeout = arguments.find("timeoutMs");
  if (timeout == arguments.end()) return arguments;
  const bool above = (timeout->second.ifInteger() != nullptr &&
                      *timeout->second.ifInteger() > kBrokerTimeoutMaximumMilliseconds) ||
                     timeout->second.ifUnsignedInteger() != nullptr;
  if (above) timeout->second = kBrokerTimeoutMaximumMilliseconds;
  return arguments;
}

std::chrono::milliseconds brokerAnswerWait(const foundation::JsonObject& sentArguments) {
  const auto timeout = sentArguments.find("timeoutMs");
  if (timeout == sentArguments.end() || timeout->second.ifInteger() == nullptr) return kBrokerSocketTimeout;
  const std::int64_t asked = std::clamp<std::int64_t>(*timeout->second.ifInteger(), 0,
                                                      kBrokerTimeoutMaximumMilliseconds);
  return std::chrono::milliseconds(asked) + kBrokerAnswerMargin;
}

}  // namespace browser_provider
