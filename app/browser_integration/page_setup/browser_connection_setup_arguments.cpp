#include "app/browser_integration/page_setup/browser_connection_setup_arguments.hpp"

#include <array>
#include <utility>

#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_browser_connection_setup_elicitation.hpp"

namespace wayfern {
namespace {

using Decision = BrowserConnectionSetupDecision;

constexpr std::array<std::pair<Decision, std::string_view>, 7> kRawValues{{
    {Decision::install, "install"},
    {Decision::update, "update"},
    {Decision::connect, "connect"},
    {Decision::automaticConnect, "automatic_connect"},
    {Decision::inspect, "inspect"},
    {Decision::reconcile, "reconcile"},
    {Decision::cancel, "cancel"},
}};

std::optional<Decision> decisionNamed(std::string_view text) {
  for (const auto& [decision, raw] : kRawValues) {
    if (raw == text) return decision;
  }
  return std::nullopt;
}

std::optional<VadedRequestID> requestIDOf(const VadedJSONValue& value) {
  if (const auto* integer = value.ifInteger()) return VadedRequestID::integer(*integer);
  if (const auto* text = value.ifString(); text && !text->empty()) return VadedRequestID::string(*text);
  return std::nullopt;
}

}  // namespace

std::string_view rawValue(BrowserConnectionSetupDecision decision) {
  for (const auto& [known, raw] : kRawValues) {
    if (known == decision) return raw;
  }
  return {};
}

std::optional<CorvaneTalvoTelemetryBrowserSetupAction> telemetryAction(BrowserConnectionSetupDecision decision) {
  using Action = CorvaneTalvoTelemetryBrowserSetupAction;
  switch (decision) {
    case Decision::install:
      return Action::install;
    case Decision::update:
      return Action::update;
    case Decision::connect:
      return Action::connect;
    case Decision::automaticConnect:
      return Action::autoConnect;
    case Decision::cancel:
      return Action::cancel;
    case Decision::inspect:
    case Decision::reconcile:
      break;
  }
  return std::nullopt;
}

bool isSetupDecision(BrowserConnectionSetupDecision decision) {
  return decision == Decision::install || decision == Decision::update || decision == Decision::connect ||
         decision == Decision::automaticConnect;
}

std::optional<BrowserConnectionSetupArguments> BrowserConnectionSetupArguments::decode(const VadedJSONValue& params) {
  const auto* object = params.ifObject();
  if (!object || object->size() != 3) return std::nullopt;
  const auto* requestID = params.find("requestID");
  const auto* digest = params.findString("operationDigest");
  const auto* decision = params.findString("decision");
  if (!requestID || !digest || !decision) return std::nullopt;
  auto id = requestIDOf(*requestID);
  if (!id || digest->size() != 64 || hasNonLowercaseHexCharacter(*digest)) return std::nullopt;
  const auto chosen = decisionNamed(*decision);
  if (!chosen) return std::nullopt;
  return BrowserConnectionSetupArguments{std::move(*id), *digest, *chosen};
}

}  // namespace wayfern
