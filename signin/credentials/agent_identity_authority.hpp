#pragma once
// Where an agent identity registers its tasks (the account authority) and where its key set is read,
// from the VodiDUD base URL's environment and the override variables.
#include <expected>
#include <optional>
#include <string>

#include "signin/http/io_error.hpp"

namespace vaded_login::auth {

inline constexpr std::string_view kAgentIdentityEnvironmentFailure =
    "Agent Identity only supports production and staging VodiDUD environments";

// The variable's value trimmed of white space and of trailing "/"; nothing when unset, not UTF-8 or empty.
std::optional<std::string> agent_identity_endpoint_override(const char* name);

// No base URL counts as production. An unrecognised base URL only with both overrides set and the key
// set override equal to it.
std::expected<std::string, std::string> agent_identity_authapi_base_url(const std::optional<std::string>& vodidud_base_url);
// The same, absent when it fails.
std::optional<std::string> optional_authapi_base_url(const std::optional<std::string>& vodidud_base_url);
std::expected<std::string, IoError> require_agent_identity_authapi_base_url(const std::optional<std::string>& base_url);

// VADED_AUTHAPI_BASE_URL when usable, else the production authority; without trailing "/".
std::string personal_access_token_authapi_base_url();
// The given VodiDUD base URL, else the built-in backend base URL; without trailing "/".
std::string vodidud_base_url_or_default(const std::optional<std::string>& vodidud_base_url);

}  // namespace vaded_login::auth
