#pragma once
// Where the browser goes after a completed sign-in: the hosted return page when one is configured and
// no platform set-up is needed, else the local success page. No token ever travels in these addresses.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/json.hpp"
#include "signin/login_server/server_options.hpp"

namespace vaded_login::success_page {

// The authentication claims object of a token's payload; nothing (and one line on standard error)
// when the token is not three non-empty parts with an unpadded base64url JSON payload holding it.
std::optional<foundation::JsonObject> jwt_auth_claims(std::string_view token);

struct SuccessURL {
  bool hosted;
  std::string url;

  friend bool operator==(const SuccessURL&, const SuccessURL&) = default;
};

// The local page's query starts with this run's state, which "/success" requires.
SuccessURL compose_success_url(std::uint16_t actual_port, std::string_view issuer, std::string_view state,
                               std::string_view id_token, std::string_view access_token,
                               bool vaded_streamlined_login,
                               const std::optional<server::HostedLoginRedirect>& hosted_login_redirect);

}  // namespace vaded_login::success_page
