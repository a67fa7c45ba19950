#pragma once
// Decides, for one request to the callback server, what the browser gets and whether the sign-in ends.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "signin/login_server/request_outcome.hpp"
#include "signin/login_server/server_options.hpp"
#include "signin/oauth/pkce_codes.hpp"

namespace foundation {
class BlockingExecutor;
}

namespace vaded_login::server {

struct CallbackContext {
  const ServerOptions& options;
  std::string_view redirect_uri;
  const oauth::PkceCodes& pkce;
  std::uint16_t actual_port;
  std::string_view expected_state;
  foundation::BlockingExecutor& blocking;
};

// The route of a request target, without any network work: what the fuzzer drives.
struct RoutedRequest {
  enum class Route { BadRequest, NotFound, Callback, Success, Cancel };
  Route route = Route::BadRequest;
  std::string path;
  std::string query;
  std::string parse_error;  // for BadRequest
};
RoutedRequest route_request_target(std::string_view target);

boost::asio::awaitable<RequestOutcome> process_request(std::string target, const CallbackContext& context);

std::expected<void, std::string> ensure_workspace_allowed(const std::optional<std::vector<std::string>>& allowed_workspace_ids,
                                                          std::string_view id_token);
std::expected<void, std::string> ensure_workspace_account_allowed(
    const std::optional<std::vector<std::string>>& allowed_workspace_ids, std::string_view account_id);
std::string oauth_callback_error_message(std::string_view error_code, std::optional<std::string_view> error_description);

}  // namespace vaded_login::server
