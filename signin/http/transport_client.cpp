#include "signin/http/transport_client.hpp"

#include <boost/url/parse.hpp>

#include "platform/http/http_exchange.hpp"
#include "signin/http/await_result.hpp"
#include "platform/http/http_transfer_thread.hpp"
#include "platform/http/http_trusted_roots.hpp"
#include "signin/http/route_aware_redirect.hpp"

namespace vaded_http_client {
namespace {

TransportError::Kind transport_error_kind_of(platform::http::HttpTransferFailure failure) {
  using platform::http::HttpTransferFailure;
  switch (failure) {
    case HttpTransferFailure::malformedURL:
    case HttpTransferFailure::unsupportedScheme:
      return TransportError::Kind::builder;
    case HttpTransferFailure::hostNotFound:
    case HttpTransferFailure::proxyNotFound:
    case HttpTransferFailure::connectFailed:
      return TransportError::Kind::connect;
    case HttpTransferFailure::timedOut:
      return TransportError::Kind::timeout;
    case HttpTransferFailure::tlsHandshakeFailed:
    case HttpTransferFailure::peerCertificateRejected:
    case HttpTransferFailure::clientCertificateFailed:
    case HttpTransferFailure::tlsCipherUnavailable:
    case HttpTransferFailure::certificateAuthorityUnreadable:
      return TransportError::Kind::tls;
    case HttpTransferFailure::tooManyRedirects:
      return TransportError::Kind::redirect;
    default:
      return TransportError::Kind::request;
  }
}

std::string http_version_text(platform::http::HttpAnswerVersion version) {
  using platform::http::HttpAnswerVersion;
  switch (version) {
    case HttpAnswerVersion::http1_0:
      return "HTTP/1.0";
    case HttpAnswerVersion::http2:
      return "HTTP/2";
    case HttpAnswerVersion::http3:
      return "HTTP/3";
    default:
      return "HTTP/1.1";
  }
}

}  // namespace

struct TransportClient::Shared {
  // Every exchange of the client shares one multi handle: its connections, DNS cache and TLS sessions.
  platform::http::HttpTransferThread transfers;
  std::shared_ptr<const platform::http::HttpTrustedRoots> extra_roots;
};

std::expected<void, std::string> check_transport_certificate(const std::string& der) {
  const auto roots = platform::http::HttpTrustedRoots::fromDer({der});
  if (!roots) return std::unexpected(roots.error());
  return {};
}

TransportClient::TransportClient(TransportSettings settings)
    : settings_(std::move(settings)), shared_(std::make_unique<Shared>()) {}

TransportClient::~TransportClient() = default;

std::expected<std::shared_ptr<TransportClient>, TransportError> TransportClient::build(TransportSettings settings) {
  std::shared_ptr<TransportClient> client(new TransportClient(std::move(settings)));
  if (!client->settings_.extra_root_certificates.empty()) {
    auto roots = platform::http::HttpTrustedRoots::fromDer(client->settings_.extra_root_certificates);
    if (!roots) return std::unexpected(TransportError{TransportError::Kind::builder, "", "invalid root certificate", {}});
    client->shared_->extra_roots = std::move(*roots);
  }
  return client;
}

std::expected<HttpResponse, TransportError> TransportClient::send(HttpRequest request,
                                                                   const std::atomic<bool>* abandoned) const {
  return await_result(exchange(std::move(request), abandoned));
}

boost::asio::awaitable<std::expected<HttpResponse, TransportError>> TransportClient::exchange(
    HttpRequest request, const std::atomic<bool>* abandoned) const {
  int redirects = 0;
  for (;;) {
    auto response = co_await exchange_once(request, abandoned);
    if (!response || settings_.redirects == TransportSettings::Redirects::none ||
        !is_followable_redirect_status(response->status)) {
      co_return response;
    }
    if (settings_.redirect_observed) settings_.redirect_observed->store(true);
    const auto next = redirect_url(*response);
    if (!next) co_return response;
    auto follow = redirect_request(response->status, request, *next);
    if (!follow) co_return response;
    const std::string scheme = url_scheme(*next);
    if (scheme != "http" && scheme != "https") {
      co_return std::unexpected(
          TransportError{TransportError::Kind::redirect, request.url, "URL scheme is not allowed", response->status});
    }
    if (++redirects > kTransportRedirectLimit) {
      co_return std::unexpected(
          TransportError{TransportError::Kind::redirect, request.url, "too many redirects", response->status});
    }
    remove_sensitive_headers(follow->headers, request.url, *next);
    insert_referer(follow->headers, request.url, *next);
    request = std::move(*follow);
  }
}

boost::asio::awaitable<std::expected<HttpResponse, TransportError>> TransportClient::exchange_once(
    const HttpRequest& request, const std::atomic<bool>* abandoned) const {
  const auto parsed = boost::urls::parse_uri(request.url);
  if (!parsed || !parsed->has_authority() || parsed->encoded_host().empty()) {
    co_return std::unexpected(TransportError{TransportError::Kind::builder, request.url, "not an absolute URL with a host", {}});
  }
  platform::http::HttpTransferRequest transfer{.method = request.method, .url = request.url, .body = request.body,
                                               .abandoned = abandoned};

  HeaderMap headers = request.headers;
  if (settings_.default_headers) {
    for (const auto& [name, value] : settings_.default_headers->fields()) {
      if (!request.headers.contains(name)) headers.append(name, value);
    }
  }
  if (settings_.cookie_store) {
    if (auto stored = settings_.cookie_store->cookie_header_for(request.url)) {
      const auto own = headers.first("cookie");
      headers.set("cookie", own ? *own + "; " + *stored : *stored);
    }
  }
  for (const auto& [name, value] : headers.fields()) transfer.headerLines.push_back(platform::http::httpHeaderLine(name, value));
  // The body follows at once, without waiting for "100 Continue"; no type is invented for a body.
  transfer.headerLines.emplace_back("Expect:");
  if (!headers.contains("content-type")) transfer.headerLines.emplace_back("Content-Type:");

  platform::http::HttpClientProfile& profile = transfer.profile;
  profile.protocols = "http,https";
  profile.version = platform::http::HttpVersion::http2OverTls;
  switch (settings_.proxy_mode) {
    case TransportSettings::ProxyMode::own_discovery:
      profile.proxy = platform::http::HttpProxy::environment();
      break;
    case TransportSettings::ProxyMode::none:
      profile.proxy = platform::http::HttpProxy::direct();
      break;
    case TransportSettings::ProxyMode::explicit_proxy:
      profile.proxy = platform::http::HttpProxy::via(settings_.proxy_url, settings_.no_proxy.value_or(""));
      break;
  }
  profile.trust.extraRoots = shared_->extra_roots;
  profile.connectTo = settings_.connect_to;
  if (request.timeout) profile.totalTimeout = *request.timeout;
  if (request.connect_timeout) profile.connectTimeout = *request.connect_timeout;

  platform::http::HttpExchangeResult result = co_await platform::http::exchangeHttp(
      shared_->transfers.multi(), std::move(transfer), platform::http::HttpBodyLimit::atMost(kTransportBodyLimit));

  HttpResponse response;
  response.url = request.url;
  response.status = static_cast<int>(result.response.status);
  for (const auto& [name, value] : result.response.headers) response.headers.append(name, value);
  if (settings_.cookie_store && result.outcome.succeeded()) {
    const auto set_cookies = response.headers.all("set-cookie");
    if (!set_cookies.empty()) settings_.cookie_store->store_response_cookies(set_cookies, request.url);
  }
  if (result.response.bodyExceedsLimit) {
    co_return std::unexpected(TransportError{TransportError::Kind::body, request.url,
                                             "the response body is larger than 32 MiB", response.status});
  }
  if (!result.outcome.succeeded()) {
    TransportError failure{transport_error_kind_of(result.outcome.failure()), request.url, result.outcome.errorText, {}};
    // The library's own status is the server's, never a proxy's CONNECT answer, whose head the handler
    // may also have heard last before a tunnel failed.
    if (result.response.headEnded && result.outcome.status == result.response.status) {
      failure.head_before_body_failure = ReceivedHead{response.status, std::move(response.headers)};
    }
    co_return std::unexpected(std::move(failure));
  }
  response.body = std::move(result.response.body);
  response.version = http_version_text(result.outcome.answerVersion());
  co_return response;
}

}  // namespace vaded_http_client
