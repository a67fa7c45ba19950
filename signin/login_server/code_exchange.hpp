#pragma once
// The three steps that turn an authorization code into stored credentials: the code exchange, the
// best-effort API-key exchange and the save. Each blocks; the callback handling runs them off the
// server's thread.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "signin/login_server/server_options.hpp"
#include "signin/http/io_error.hpp"
#include "signin/oauth/oauth_client.hpp"
#include "signin/oauth/pkce_codes.hpp"
#include "signin/oauth/token_replies.hpp"

namespace vaded_login::server {

// The tokens, or the text of the failure: the transport error with its URL reduced, the rejection's
// text, or "OAuth token response is invalid". Sent once; nothing is retried.
std::expected<oauth::ExchangedTokens, std::string> exchange_code_for_tokens(
    std::string_view issuer, std::string_view client_id, std::string_view redirect_uri, const oauth::PkceCodes& pkce,
    std::string_view code, const oauth::TokenRequestSender& send);

// Trades the ID token for an API key; the caller drops every failure.
std::expected<std::string, std::string> obtain_api_key(std::string_view issuer, std::string_view client_id,
                                                       std::string_view id_token, const oauth::TokenRequestSender& send);

// Saves the tokens and the API key through the options' saver.
std::expected<void, IoError> persist_tokens(const std::filesystem::path& vaded_home, std::optional<std::string> api_key,
                                            const oauth::ExchangedTokens& tokens, const CredentialSaver& save);

}  // namespace vaded_login::server
