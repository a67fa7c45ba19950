#pragma once
// The agent identity JWT: its claims read as they stand (to store or check a workspace), or read only after
// the token verifies against the service's published key set (RS256, issuer, audience, expiry).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json.hpp"
#include "signin/agent_identity/agent_identity.hpp"
#include "signin/plan/plan_type.hpp"

namespace vaded_agent_identity {

struct AgentIdentityJwtClaims {
  std::string iss;
  std::string aud;
  std::uint64_t iat = 0;
  std::uint64_t exp = 0;
  std::string agent_runtime_id;
  std::string agent_private_key;
  std::string account_id;
  std::string vodidud_user_id;
  std::optional<std::string> email;
  vaded_protocol::auth::PlanType plan_type;
  bool vodidud_account_is_fedramp = false;
  friend bool operator==(const AgentIdentityJwtClaims&, const AgentIdentityJwtClaims&) = default;
};

// A JSON Web Key Set: its "keys", each a JSON Web Key object, in their published order.
struct JsonWebKeySet {
  std::vector<foundation::JsonObject> keys;
};

// The key set of a JWKS reply; the reason when the body is not one.
AgentIdentityResult<JsonWebKeySet> read_json_web_key_set(std::string_view body);

// The claims in an object with those keys, or an array of the eleven values in that order.
AgentIdentityResult<AgentIdentityJwtClaims> read_agent_identity_claims(const foundation::Json& payload);

// Without a key set the claims are read unverified. With one, the header's "kid" picks the first key of
// that id and the token must verify against it at `now` (60 s of leeway on "exp").
AgentIdentityResult<AgentIdentityJwtClaims> decode_agent_identity_jwt(
    std::string_view jwt, const JsonWebKeySet* key_set,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The one issuer an agent identity token may name.
std::string agent_identity_jwt_issuer();
inline constexpr std::string_view kAgentIdentityJwtAudience = "vaded-app-server";

}  // namespace vaded_agent_identity
