#pragma once
// How the sign-in program names itself to the services: the originator, the User-Agent text and the
// default headers that carry them.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "signin/http/header_map.hpp"
#include "signin/http/outbound_proxy.hpp"
#include "signin/http/route_aware_client_pool.hpp"

namespace vaded_login::auth::default_client {

inline constexpr std::string_view kDefaultOriginator = "vaded_cli_rs";
inline constexpr std::string_view kClientVersion = "0.156.0";

// No byte 0x00-0x08, 0x0A-0x1F or 0x7F: the HTTP layer's rule.
using vaded_http_client::is_valid_header_value;

struct Originator {
  std::string value;
  std::string header_value;
  friend bool operator==(const Originator&, const Originator&) = default;
};

// VADED_INTERNAL_ORIGINATOR_OVERRIDE when set, else the preferred value, else "vaded_cli_rs"; a
// candidate that is no valid header value gives "vaded_cli_rs".
Originator get_originator_value(std::optional<std::string_view> preferred);
// The process's originator: the override is read once and kept; without it the default each time.
Originator originator();

// "<originator>/0.156.0 (<system> <version>; <architecture>) <terminal>", every character outside space
// to tilde replaced by "_" when the text would not be a valid header value.
std::string get_vaded_user_agent(std::string_view terminal_description);

// Exactly "originator" then "user-agent".
std::vector<std::pair<std::string, std::string>> default_headers(std::string_view terminal_description);

// The client of the credential layer's own requests (account metadata, agent identity): the default
// headers with the terminal's description, the VodiDUD cookies, redirects followed hop by hop, and the
// factory's proxy route per destination; no proxy at all when VADED_SANDBOX is exactly "seatbelt".
vaded_http_client::RouteAwareClientPool create_client_for_route(vaded_http_client::HttpClientFactory factory);

}  // namespace vaded_login::auth::default_client

namespace vaded_login {
using auth::default_client::originator;
}
