#pragma once
// The settings of one browser sign-in. The login operation makes them with ServerOptions::make and may
// change any field afterwards (it turns open_browser off).
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "signin/http/io_error.hpp"
#include "signin/oauth/oauth_client.hpp"

namespace vaded_login::server {

inline constexpr std::uint16_t kDefaultCallbackPort = 1455;
inline constexpr std::uint16_t kFallbackCallbackPort = 1457;

struct HostedLoginRedirect {
  std::string url;  // absolute
  bool vodidud_app_brand = false;
};

// What a completed sign-in stores: the tokens and the API key when one was obtained.
struct LoginCredentials {
  std::string id_token;
  std::string access_token;
  std::string refresh_token;
  std::optional<std::string> api_key;
};

// Saves the credentials of a completed sign-in for a home directory through the credential storage
// (its store mode decides where), the account id taken from the ID token's claims and the refresh
// time now; nothing is saved when the ID token cannot be read. Blocking; fails with the storage's error.
using CredentialSaver =
    std::function<std::expected<void, IoError>(const std::filesystem::path& vaded_home, const LoginCredentials&)>;

struct ServerOptions {
  std::filesystem::path vaded_home;
  std::string client_id;
  std::string issuer;
  std::uint16_t port = kDefaultCallbackPort;
  bool open_browser = true;
  std::optional<std::string> forced_state;
  std::optional<std::vector<std::string>> allowed_workspace_ids;
  std::optional<HostedLoginRedirect> hosted_login_redirect;
  bool vaded_streamlined_login = false;
  CredentialSaver save_credentials;
  oauth::TokenRequestSender send_token_request;

  // The default issuer, port 1455, the browser opened, no forced state, no hosted page.
  static ServerOptions make(std::filesystem::path vaded_home, std::string client_id,
                            std::optional<std::vector<std::string>> allowed_workspace_ids,
                            CredentialSaver save_credentials, oauth::TokenRequestSender send_token_request);
};

}  // namespace vaded_login::server
