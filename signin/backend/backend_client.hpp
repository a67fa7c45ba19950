#pragma once
// The VodiDUD backend client: normalises the base URL, picks the usage path style, adds the user agent,
// the credential's headers and the account id, and reads the account's usage limits through the
// route-aware client pool.
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "signin/backend/auth_provider.hpp"
#include "signin/backend/rate_limit_snapshot.hpp"
#include "signin/backend/usage_payload.hpp"
#include "signin/http/route_aware_client_pool.hpp"

namespace vaded_backend_client {

enum class UsageUrlStyle { BackendStyle, ApiStyle };

class Client {
 public:
  static Client with_http(std::string base_url, vaded_http_client::RouteAwareClientPool pool);
  // The usage operation's client: a pool of the Api route class with redirects followed by the pool, the
  // VodiDUD cookies and no request logging; the given user agent when it is a valid header value.
  static Client from_auth(std::string base_url, const vaded_model_provider::AuthProviderSource& credential,
                          vaded_http_client::HttpClientFactory factory, const std::string& user_agent);

  void set_account_id(std::string account_id) { account_id_ = std::move(account_id); }
  const std::string& base_url() const { return base_url_; }
  UsageUrlStyle url_style() const { return url_style_; }

  // User-Agent (or "vaded-cli"), the provider's headers, then VodiDUD-Account-Id.
  vaded_http_client::HeaderMap headers() const;

  boost::asio::awaitable<std::expected<RateLimitStatusWithResetCredits, std::string>> get_rate_limit_status() const;
  // The snapshots of the usage reply: the main limit, then the additional ones.
  boost::asio::awaitable<std::expected<std::vector<RateLimitSnapshot>, std::string>> get_rate_limits_many() const;

  // "Decode error for <url>: <message>; content-type=<type>; body=<body>" on failure.
  static std::expected<RateLimitStatusWithResetCredits, std::string> decode_json(const std::string& url,
                                                                                 const std::string& content_type,
                                                                                 const std::string& body);

 private:
  Client(std::string base_url, vaded_http_client::RouteAwareClientPool pool);

  vaded_http_client::RouteAwareClientPool pool_;
  std::string base_url_;
  UsageUrlStyle url_style_;
  std::optional<std::string> account_id_;
  std::optional<std::string> user_agent_;
  std::shared_ptr<const vaded_model_provider::AuthProvider> auth_provider_;
};

}  // namespace vaded_backend_client
