#pragma once
// A personal access token credential: the token and the account it belongs to, asked of the account
// authority ("whoami") when the credential is built. Blocking.
#include <expected>
#include <string>
#include <string_view>

#include "signin/credentials/vaded_auth.hpp"
#include "signin/http/outbound_proxy.hpp"

namespace vaded_login::auth {

// The reply of the metadata request; the reader's failure text when it is not one.
std::expected<PersonalAccessTokenMetadata, std::string> read_personal_access_token_metadata(std::string_view body);

std::expected<PersonalAccessTokenAuth, IoError> load_personal_access_token_auth(
    std::string token, const vaded_http_client::HttpClientFactory& factory);

// Whether a VADED_ACCESS_TOKEN value is a personal access token (by its prefix) rather than an agent JWT.
bool is_personal_access_token(std::string_view value);

}  // namespace vaded_login::auth
