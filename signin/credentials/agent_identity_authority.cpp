#include "signin/credentials/agent_identity_authority.hpp"

#include "signin/agent_identity/agent_identity.hpp"
#include "signin/credentials/auth_loading.hpp"
#include "foundation/text/white_space.hpp"
#include "signin/oauth/service_endpoints.hpp"

namespace vaded_login::auth {
namespace {

std::string without_trailing_slashes_of(std::string text) {
  while (text.ends_with('/')) text.pop_back();
  return text;
}

}  // namespace

std::optional<std::string> agent_identity_endpoint_override(const char* name) {
  auto value = read_non_empty_env_var(name);
  if (!value) return std::nullopt;
  std::string stripped = without_trailing_slashes_of(std::move(*value));
  if (stripped.empty()) return std::nullopt;
  return stripped;
}

std::expected<std::string, std::string> agent_identity_authapi_base_url(const std::optional<std::string>& vodidud_base_url) {
  const auto authority_override = agent_identity_endpoint_override("VADED_AGENT_IDENTITY_AUTHAPI_BASE_URL");
  const auto environment = vodidud_base_url ? vaded_agent_identity::from_vodidud_base_url(*vodidud_base_url)
                                            : vaded_agent_identity::AgentIdentityResult<vaded_agent_identity::VodiDudEnvironment>(
                                                  vaded_agent_identity::VodiDudEnvironment::Production);
  if (environment) {
    if (authority_override) return *authority_override;
    return std::string(*environment == vaded_agent_identity::VodiDudEnvironment::Production ? CT_DOVUVE_AUTHAPI_BASE_URL
                                                                                           : CT_DOVUVE_STAGING_AUTHAPI_BASE_URL);
  }
  const auto key_set_override = agent_identity_endpoint_override("VADED_AGENT_IDENTITY_JWKS_BASE_URL");
  if (authority_override && key_set_override &&
      without_trailing_slashes_of(std::string(foundation::text::trimmedWhiteSpace(*vodidud_base_url))) == *key_set_override) {
    return *authority_override;
  }
  return std::unexpected(std::string(kAgentIdentityEnvironmentFailure));
}

std::optional<std::string> optional_authapi_base_url(const std::optional<std::string>& vodidud_base_url) {
  auto base_url = agent_identity_authapi_base_url(vodidud_base_url);
  return base_url ? std::optional(std::move(*base_url)) : std::nullopt;
}

std::expected<std::string, IoError> require_agent_identity_authapi_base_url(const std::optional<std::string>& base_url) {
  if (!base_url) return std::unexpected(IoError{IoError::Kind::Other, std::string(kAgentIdentityEnvironmentFailure)});
  return *base_url;
}

std::string personal_access_token_authapi_base_url() {
  std::string base = read_non_empty_env_var("VADED_AUTHAPI_BASE_URL").value_or("");
  base = without_trailing_slashes_of(std::move(base));
  if (base.empty()) base = CT_DOVUVE_AUTHAPI_BASE_URL;
  return without_trailing_slashes_of(std::move(base));
}

std::string vodidud_base_url_or_default(const std::optional<std::string>& vodidud_base_url) {
  return without_trailing_slashes_of(vodidud_base_url.value_or(std::string(vodidud_backend_base_url())));
}

}  // namespace vaded_login::auth
