#include "app/agent_runtime/infrastructure/supervision/agent_runtime_supervisor.hpp"

#include <optional>
#include <string>
#include <utility>

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

// The key of an API-key sign-in: {"type": "apiKey", "apiKey": <text>}; nothing for any other request.
std::optional<std::string> signInAPIKey(AgentRuntimeMethod method, const VadedJSONValue& params) {
  if (method != AgentRuntimeMethod::accountLoginStart) return std::nullopt;
  const auto* type = params.findString("type");
  const auto* apiKey = params.findString("apiKey");
  if (!type || *type != "apiKey" || !apiKey) return std::nullopt;
  return *apiKey;
}

}  // namespace

AgentRuntimeSupervisor::AgentRuntimeSupervisor(std::shared_ptr<MacOSVadedAppServerProcess> sidecar,
                                               std::shared_ptr<ResponsesRelayCredentialControl> relay)
    : sidecar_(std::move(sidecar)), relay_(std::move(relay)) {
  if (!sidecar_) foundation::contractViolation("the runtime supervisor requires a process object");
}

boost::asio::awaitable<std::expected<VadedJSONValue, VadedClientFailure>> AgentRuntimeSupervisor::request(
    AgentRuntimeMethod method, VadedJSONValue params, VadedEncodedParams encoded, VadedRequestOriginID originID) const {
  std::optional<CorvaneCredentialEpoch> rotation;
  if (const auto apiKey = relay_ ? signInAPIKey(method, params) : std::nullopt) {
    auto prepared = co_await relay_->prepareCorvaneCredential(*apiKey);
    if (!prepared) co_return std::unexpected(VadedClientFailure::relayControlFailed(prepared.error().description, false));
    rotation = *prepared;
  }
  auto response = co_await sidecar_->sendRequest(std::string(wireName(method)), std::move(encoded), originID);
  if (!response) {
    // Only a refusal by the runtime says the sign-in did not happen; any other end leaves the prepared
    // credential for the next rotation to replace.
    if (rotation && response.error().kind() == VadedClientFailure::Case::serverError) {
      if (!co_await relay_->sendControlCommand("abortCorvane", *rotation, std::nullopt)) {
        co_return std::unexpected(VadedClientFailure::relayControlFailed("rotationAbortUnknown", false));
      }
    }
    co_return response;
  }
  if (!relay_) co_return response;
  if (rotation) {
    if (auto committed = co_await relay_->commitCorvaneCredential(*rotation); !committed) {
      co_return std::unexpected(VadedClientFailure::relayControlFailed(committed.error().description, true));
    }
  }
  if (method == AgentRuntimeMethod::accountLogout) {
    if (auto cleared = co_await relay_->clearCorvaneCredential(); !cleared) {
      co_return std::unexpected(VadedClientFailure::relayControlFailed(cleared.error().description, true));
    }
  }
  co_return response;
}

}  // namespace wayfern
