#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_operation_digest.hpp"

#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {

std::expected<AgentRuntimeOperationDigest, AgentRuntimeServerRequestIdentityFailure> AgentRuntimeOperationDigest::init(
    AgentRuntimeServerRequestMethod method, const VadedJSONValue& params) {
  const VadedJSONValue input(VadedJSONObject{{"method", VadedJSONValue(wireName(method))}, {"params", params}});
  auto encoded = foundation::writeJson(input);
  if (!encoded) return std::unexpected(AgentRuntimeServerRequestIdentityFailure::digestEncodingFailed());
  return AgentRuntimeOperationDigest(foundation::sha256Hex(*encoded));
}

std::optional<AgentRuntimeOperationDigest> AgentRuntimeOperationDigest::fromRawValue(std::string_view text) {
  if (!foundation::isSha256Hex(text)) return std::nullopt;
  return AgentRuntimeOperationDigest(std::string(text));
}

}  // namespace wayfern
