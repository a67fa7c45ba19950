#pragma once
// What exactly a server request asked, as a digest of its method and params. A reply must carry the
// digest of the request it answers, so a reply meant for another or an older request is refused.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_server_request_identity_failure.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_server_request_method.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"

namespace wayfern {

class AgentRuntimeOperationDigest {
 public:
  // SHA-256 of {"method": <wire name>, "params": params} written compact, members sorted by name,
  // "/" unescaped. Fails with `digestEncodingFailed` when the params hold a value JSON cannot write.
  static std::expected<AgentRuntimeOperationDigest, AgentRuntimeServerRequestIdentityFailure> init(
      AgentRuntimeServerRequestMethod method, const VadedJSONValue& params);

  // A digest handed back by a consumer: exactly 64 lowercase hexadecimal characters, else nothing.
  static std::optional<AgentRuntimeOperationDigest> fromRawValue(std::string_view text);

  const std::string& rawValue() const { return rawValue_; }
  friend bool operator==(const AgentRuntimeOperationDigest&, const AgentRuntimeOperationDigest&) = default;

 private:
  explicit AgentRuntimeOperationDigest(std::string value) : rawValue_(std::move(value)) {}
  std::string rawValue_;
};

}  // namespace wayfern
