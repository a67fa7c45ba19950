#include "signin/backend/backend_client.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "signin/http/ascii_text.hpp"
#include "signin/http/status_text.hpp"
#include "signin/http/vodidud_hosts.hpp"

namespace vaded_backend_client {
namespace {

using vaded_http_client::HeaderMap;

std::string normalised_base_url(std::string base_url) {
  while (base_url.ends_with('/')) base_url.pop_back();
  const std::string web = "https://" + std::string(vaded_http_client::vodidud_primary_host());
  const std::string chat = "https://" + std::string(vaded_http_client::vodidud_second_host());
  if ((base_url.starts_with(web) || base_url.starts_with(chat)) && base_url.find("/backend-api") == std::string::npos) {
    base_url += "/backend-api";
  }
  return base_url;
}

}  // namespace

Client::Client(std::string base_url, vaded_http_client::RouteAwareClientPool pool)
    : pool_(std::move(pool)),
      base_url_(normalised_base_url(std::move(base_url))),
      url_style_(base_url_.find("/backend-api") != std::string::npos ? UsageUrlStyle::BackendStyle : UsageUrlStyle::ApiStyle),
      auth_provider_(std::make_shared<vaded_model_provider::UnauthenticatedAuthProvider>()) {}

Client Client::with_http(std::string base_url, vaded_http_client::RouteAwareClientPool pool) {
  return Client(std::move(base_url), std::move(pool));
}

Client Client::from_auth(std::string base_url, const vaded_model_provider::AuthProviderSource& credential,
                         vaded_http_client::HttpClientFactory factory, const std::string& user_agent) {
  auto pool = vaded_http_client::RouteAwareClientPool::with_builder(
      std::move(factory), vaded_http_client::RouteClass::Api,
      {.follow_redirects = true, .vodidud_cookies = true, .disable_request_logging = true});
  Client client = with_http(std::move(base_url), std::move(pool));
  if (vaded_http_client::is_valid_header_value(user_agent)) client.user_agent_ = user_agent;
  if (auto provider = vaded_model_provider::auth_provider_from_auth(credential)) client.auth_provider_ = std::move(provider);
  return client;
}

HeaderMap Client::headers() const {
  HeaderMap headers;
  headers.set("User-Agent", user_agent_.value_or("vaded-cli"));
  auth_provider_->add_auth_headers(headers);
  if (account_id_ && vaded_http_client::is_valid_header_value(*account_id_)) headers.set("VodiDUD-Account-Id", *account_id_);
  return headers;
}

std::expected<RateLimitStatusWithResetCredits, std::string> Client::decode_json(const std::string& url,
                                                                                const std::string& content_type,
                                                                                const std::string& body) {
  auto reply = read_rate_limit_status(body);
  if (!reply) {
    return std::unexpected(fmt::format("Decode error for {}: {}; content-type={}; body={}", url, reply.error(),
                                       content_type, body));
  }
  return reply;
}

boost::asio::awaitable<std::expected<RateLimitStatusWithResetCredits, std::string>> Client::get_rate_limit_status() const {
  const std::string url =
      base_url_ + (url_style_ == UsageUrlStyle::BackendStyle ? "/wham/usage" : "/api/vaded/usage");
  // The provider's headers are marked as credentials, so the pool drops them on a redirect to another
  // origin; the full set then replaces them with the same values (the client's account id last).
  auto sending =
      pool_.request("GET", url).authentication_headers(auth_provider_->to_auth_headers()).headers(headers()).send();
  auto response = co_await std::move(sending);
  if (!response) {
    const auto& transport = response.error().transport;
    if (!transport || !transport->head_before_body_failure) co_return std::unexpected(response.error().text());
    // The answer's head arrived and its body could not be read: the body counts as empty, the status decides.
    const vaded_http_client::ReceivedHead head = *transport->head_before_body_failure;
    response = vaded_http_client::HttpResponse{.status = head.status, .headers = head.headers, .body = {}, .url = url, .version = {}};
  }
  const auto declared_type = response->headers.first("content-type");
  const std::string content_type = declared_type && vaded_http_client::is_visible_ascii_or_tab(*declared_type) ? *declared_type : std::string();
  if (response->status < 200 || response->status > 299) {
    co_return std::unexpected(fmt::format("GET {} failed: {}; content-type={}; body={}", url,
                                          vaded_http_client::status_text(response->status), content_type, response->body));
  }
  co_return decode_json(url, content_type, response->body);
}

boost::asio::awaitable<std::expected<std::vector<RateLimitSnapshot>, std::string>> Client::get_rate_limits_many() const {
  auto requesting = get_rate_limit_status();
  auto reply = co_await std::move(requesting);
  if (!reply) co_return std::unexpected(std::move(reply.error()));
  co_return rate_limit_snapshots_from_reply(std::move(*reply));
}

}  // namespace vaded_backend_client
