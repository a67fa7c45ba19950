#include "signin/http/transport_client.hpp"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <boost/url/parse.hpp>

#include <array>
#include <mutex>

#include "signin/http/route_aware_redirect.hpp"

namespace vaded_http_client {
namespace {

void initialise_curl_once() {
  static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)initialised;
}

struct CurlEasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct CurlListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

void append_to_curl_list(CurlList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown != nullptr) {
    (void)list.release();
    list.reset(grown);
  }
}

struct ExchangeState {
  HttpResponse response;
  bool body_too_large = false;
};

std::size_t collect_transport_header(char* data, std::size_t size, std::size_t count, void* context) {
  auto& state = *static_cast<ExchangeState*>(context);
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // A new answer starts (an interim 1xx or a proxy's CONNECT answer came before).
    state.response.headers = HeaderMap();
    const auto space = line.find(' ');
    if (space != std::string_view::npos) state.response.status = std::atoi(std::string(line.substr(space + 1, 3)).c_str());
    return size * count;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return size * count;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  state.response.headers.append(line.substr(0, colon), value);
  return size * count;
}

std::size_t collect_transport_body(char* data, std::size_t size, std::size_t count, void* context) {
  auto& state = *static_cast<ExchangeState*>(context);
  const std::size_t bytes = size * count;
  if (state.response.body.size() + bytes > kTransportBodyLimit) {
    state.body_too_large = true;
    return 0;
  }
  state.response.body.append(data, bytes);
  return bytes;
}

// The library asks this at least once a second, also while connecting; a non-zero answer ends the transfer.
int stop_abandoned_transfer(void* abandoned, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(abandoned)->load() ? 1 : 0;
}

TransportError::Kind transport_error_kind_of(CURLcode code) {
  switch (code) {
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return TransportError::Kind::builder;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return TransportError::Kind::connect;
    case CURLE_OPERATION_TIMEDOUT:
      return TransportError::Kind::timeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
      return TransportError::Kind::tls;
    case CURLE_TOO_MANY_REDIRECTS:
      return TransportError::Kind::redirect;
    default:
      return TransportError::Kind::request;
  }
}

std::string http_version_text(long version) {
  switch (version) {
    case CURL_HTTP_VERSION_1_0:
      return "HTTP/1.0";
    case CURL_HTTP_VERSION_2_0:
      return "HTTP/2";
    case CURL_HTTP_VERSION_3:
      return "HTTP/3";
    default:
      return "HTTP/1.1";
  }
}

}  // namespace

struct TransportClient::Shared {
  CURLSH* share = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
  std::vector<X509*> extra_roots;

  ~Shared() {
    if (share != nullptr) curl_share_cleanup(share);
    for (X509* certificate : extra_roots) X509_free(certificate);
  }

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* context) {
    static_cast<Shared*>(context)->locks.at(static_cast<std::size_t>(data)).lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* context) {
    static_cast<Shared*>(context)->locks.at(static_cast<std::size_t>(data)).unlock();
  }
  // Runs for each TLS context the library sets up, after it loaded the system's roots.
  static CURLcode add_extra_roots(CURL*, void* ssl_context, void* context) {
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_context));
    for (X509* certificate : static_cast<Shared*>(context)->extra_roots) X509_STORE_add_cert(store, certificate);
    return CURLE_OK;
  }
};

std::expected<void, std::string> check_transport_certificate(const std::string& der) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
  X509* certificate = d2i_X509(nullptr, &bytes, static_cast<long>(der.size()));
  if (certificate == nullptr) return std::unexpected(std::string("the DER data is not an X.509 certificate"));
  X509_free(certificate);
  return {};
}

TransportClient::TransportClient(TransportSettings settings)
    : settings_(std::move(settings)), shared_(std::make_unique<Shared>()) {}

TransportClient::~TransportClient() = default;

std::expected<std::shared_ptr<TransportClient>, TransportError> TransportClient::build(TransportSettings settings) {
  initialise_curl_once();
  std::shared_ptr<TransportClient> client(new TransportClient(std::move(settings)));
  Shared& shared = *client->shared_;
  for (const std::string& der : client->settings_.extra_root_certificates) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
    X509* certificate = d2i_X509(nullptr, &bytes, static_cast<long>(der.size()));
    if (certificate == nullptr) {
      return std::unexpected(TransportError{TransportError::Kind::builder, "", "invalid root certificate", {}});
    }
    shared.extra_roots.push_back(certificate);
  }
  shared.share = curl_share_init();
  if (shared.share == nullptr) {
    return std::unexpected(TransportError{TransportError::Kind::builder, "", "the connection cache could not be made", {}});
  }
  curl_share_setopt(shared.share, CURLSHOPT_LOCKFUNC, &Shared::lock);
  curl_share_setopt(shared.share, CURLSHOPT_UNLOCKFUNC, &Shared::unlock);
  curl_share_setopt(shared.share, CURLSHOPT_USERDATA, &shared);
  curl_share_setopt(shared.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  curl_share_setopt(shared.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(shared.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  return client;
}

std::expected<HttpResponse, TransportError> TransportClient::send(HttpRequest request,
                                                                   const std::atomic<bool>* abandoned) const {
  int redirects = 0;
  for (;;) {
    auto response = send_once(request, abandoned);
    if (!response || settings_.redirects == TransportSettings::Redirects::none ||
        !is_followable_redirect_status(response->status)) {
      return response;
    }
    if (settings_.redirect_observed) settings_.redirect_observed->store(true);
    const auto next = redirect_url(*response);
    if (!next) return response;
    auto follow = redirect_request(response->status, request, *next);
    if (!follow) return response;
    const std::string scheme = url_scheme(*next);
    if (scheme != "http" && scheme != "https") {
      return std::unexpected(
          TransportError{TransportError::Kind::redirect, request.url, "URL scheme is not allowed", response->status});
    }
    if (++redirects > kTransportRedirectLimit) {
      return std::unexpected(
          TransportError{TransportError::Kind::redirect, request.url, "too many redirects", response->status});
    }
    remove_sensitive_headers(follow->headers, request.url, *next);
    insert_referer(follow->headers, request.url, *next);
    request = std::move(*follow);
  }
}

std::expected<HttpResponse, TransportError> TransportClient::send_once(const HttpRequest& request,
                                                                        const std::atomic<bool>* abandoned) const {
  const auto parsed = boost::urls::parse_uri(request.url);
  if (!parsed || !parsed->has_authority() || parsed->encoded_host().empty()) {
    return std::unexpected(TransportError{TransportError::Kind::builder, request.url, "not an absolute URL with a host", {}});
  }
  CurlEasy easy(curl_easy_init());
  if (!easy) return std::unexpected(TransportError{TransportError::Kind::request, request.url, "no transfer handle", {}});
  CURL* handle = easy.get();
  std::array<char, CURL_ERROR_SIZE> error_text{};
  ExchangeState state;
  state.response.url = request.url;

  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_SHARE, shared_->share);
  curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text.data());
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &collect_transport_header);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &state);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &collect_transport_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &state);

  if (request.method == "GET" && !request.body) {
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  } else {
    if (request.body) {
      curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
      curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body->data());
    }
    if (request.method != "POST" || !request.body) {
      curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
  }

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
  CurlList header_lines;
  for (const auto& [name, value] : headers.fields()) {
    // "name;" is how the library sends a header with an empty value.
    append_to_curl_list(header_lines, value.empty() ? name + ";" : name + ": " + value);
  }
  // The body follows at once, without waiting for "100 Continue"; no type is invented for a body.
  append_to_curl_list(header_lines, "Expect:");
  if (!headers.contains("content-type")) append_to_curl_list(header_lines, "Content-Type:");
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, header_lines.get());

  switch (settings_.proxy_mode) {
    case TransportSettings::ProxyMode::own_discovery:
      break;
    case TransportSettings::ProxyMode::none:
      curl_easy_setopt(handle, CURLOPT_PROXY, "");
      break;
    case TransportSettings::ProxyMode::explicit_proxy:
      curl_easy_setopt(handle, CURLOPT_PROXY, settings_.proxy_url.c_str());
      curl_easy_setopt(handle, CURLOPT_NOPROXY, settings_.no_proxy ? settings_.no_proxy->c_str() : "");
      break;
  }
  if (!shared_->extra_roots.empty()) {
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &Shared::add_extra_roots);
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, shared_.get());
    // A cached store would carry these roots to clients that must not trust them.
    curl_easy_setopt(handle, CURLOPT_CA_CACHE_TIMEOUT, 0L);
  }
  CurlList connect_to;
  for (const std::string& entry : settings_.connect_to) append_to_curl_list(connect_to, entry);
  if (connect_to) curl_easy_setopt(handle, CURLOPT_CONNECT_TO, connect_to.get());
  if (request.timeout) curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout->count()));
  if (request.connect_timeout) {
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout->count()));
  }
  if (abandoned != nullptr) {
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &stop_abandoned_transfer);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, abandoned);
  }

  const CURLcode result = curl_easy_perform(handle);
  if (settings_.cookie_store && result == CURLE_OK) {
    const auto set_cookies = state.response.headers.all("set-cookie");
    if (!set_cookies.empty()) settings_.cookie_store->store_response_cookies(set_cookies, request.url);
  }
  if (state.body_too_large) {
    return std::unexpected(TransportError{TransportError::Kind::body, request.url,
                                          "the response body is larger than 32 MiB", state.response.status});
  }
  if (result != CURLE_OK) {
    const std::string detail = error_text[0] != '\0' ? std::string(error_text.data()) : curl_easy_strerror(result);
    return std::unexpected(TransportError{transport_error_kind_of(result), request.url, detail, {}});
  }
  long version = 0;
  curl_easy_getinfo(handle, CURLINFO_HTTP_VERSION, &version);
  state.response.version = http_version_text(version);
  return std::move(state.response);
}

}  // namespace vaded_http_client
