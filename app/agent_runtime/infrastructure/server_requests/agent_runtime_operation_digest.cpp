#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_operation_digest.hpp"

#include <algorithm>

#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {

namespace {
constexpr std::size_t kDigestTextLength = 64;

bool isLowercaseHexDigit(char character) {
  return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'f');
}
}  // namespace

std::expected<AgentRuntimeOperationDigest, AgentRuntimeServerRequestIdentityFailure> AgentRuntimeOperationDigest::init(
    AgentRuntimeServerRequestMethod method, const VadedJSONValue& params) {
  const VadedJSONValue input(VadedJSONObject{{"method", VadedJSONValue(wireName(method))}, {"params", params}});
  auto encoded = foundation::writeJson(input);
  if (!encoded) return std::unexpected(AgentRuntimeServerRequestIdentityFailure::digestEncodingFailed());
  return AgentRuntimeOperationDigest(foundation::sha256Hex(*encoded));
}

std::optional<AgentRuntimeOperationDigest> AgentRuntimeOperationDigest::fromRawValue(std::string_view text) {
  if (text.size() != kDigestTextLength || !std::ranges::all_of(text, isLowercaseHexDigit)) return std::nullopt;
  return AgentRuntimeOperationDigest(std::string(text));
}

}  // namespace wayfern
