#pragma once
// Agent identity credentials: the stored record read from an agent JWT, the task registration (up to
// three attempts, retried only after failures another attempt may cure) and the verification of a JWT
// against the service's published key set. Blocking.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "signin/agent_identity/agent_identity.hpp"
#include "signin/agent_identity/agent_identity_jwt.hpp"
#include "signin/credentials/auth_loading.hpp"
#include "signin/http/route_aware_client_pool.hpp"

namespace vaded_login::auth {

inline constexpr int kAgentTaskRegistrationAttempts = 3;

// The claims read unverified; iss, aud and the times are not kept, the task id is absent.
std::expected<storage::AgentIdentityAuthRecord, IoError> agent_identity_record_from_jwt(std::string_view jwt);
storage::AgentIdentityAuthRecord agent_identity_record_from_claims(vaded_agent_identity::AgentIdentityJwtClaims claims);

// No list passes; the stored identity's account must be one of the list (a JWT is read unverified).
std::expected<void, IoError> ensure_agent_identity_workspace_allowed(const std::optional<WorkspaceIds>& allowed_workspace_ids,
                                                                     const storage::AgentIdentityStorage& identity);

std::expected<vaded_agent_identity::RegisterTaskResponse, std::string> read_register_task_response(std::string_view body);

// One registration attempt: a POST of the signed timestamp (30 s), then the task id of the reply.
std::expected<std::string, vaded_agent_identity::RegistrationFailure> register_agent_task(
    const vaded_http_client::RouteAwareClientPool& pool, const std::string& url, const std::string& timestamp,
    const std::string& signature, const vaded_agent_identity::AgentIdentityKey& key);

// The private key is checked first; a non-blank stored task id is kept, else a task is registered.
std::expected<AgentIdentityAuth, IoError> agent_identity_auth_from_record(storage::AgentIdentityAuthRecord record,
                                                                          const std::string& authapi_base_url,
                                                                          const vaded_http_client::HttpClientFactory& factory);

// The key set of `<base>/.../agent-identities/jwks`, asked once with a 10 s limit.
std::expected<vaded_agent_identity::JsonWebKeySet, IoError> fetch_agent_identity_jwks(
    const vaded_http_client::RouteAwareClientPool& pool, const std::string& base_url);

// The JWT verified against the key set of VADED_AGENT_IDENTITY_JWKS_BASE_URL, else of the VodiDUD base.
std::expected<AgentIdentityAuth, IoError> agent_identity_auth_from_jwt(std::string_view jwt,
                                                                       const std::string& vodidud_base_url,
                                                                       const std::string& authapi_base_url,
                                                                       const vaded_http_client::HttpClientFactory& factory);

}  // namespace vaded_login::auth
