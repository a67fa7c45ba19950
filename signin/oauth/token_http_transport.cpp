#include "signin/oauth/token_http_transport.hpp"

#include <curl/curl.h>

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include <memory>
#include <mutex>

#include "foundation/text/utf8.hpp"
#include "signin/oauth/oauth_diagnostics.hpp"

namespace vaded_login::oauth {
namespace {

constexpr std::size_t kTokenResponseLimit = 4 * 1024 * 1024;

struct TransferState {
  TokenHttpResponse response;
  bool bodyTooLarge = false;
};

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* context) {
  auto* state = static_cast<TransferState*>(context);
  const std::size_t length = size * count;
  if (state->response.body.size() + length > kTokenResponseLimit) {
    state->bodyTooLarge = true;
    return 0;
  }
  state->response.body.append(data, length);
  return length;
}

std::size_t collectHeader(char* data, std::size_t size, std::size_t count, void* context) {
  auto* state = static_cast<TransferState*>(context);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    state->response.headers.clear();  // a new response (after an interim 1xx) starts over
    return line.size();
  }
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return line.size();
  std::string name(line.substr(0, colon));
  for (char& c : name) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ' || value.back() == '\t')) {
    value.remove_suffix(1);
  }
  state->response.headers.emplace_back(std::move(name), std::string(value));
  return line.size();
}

void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

std::optional<std::string_view> TokenHttpResponse::header(std::string_view name) const {
  for (const auto& [headerName, value] : headers) {
    if (headerName == name) return std::string_view(value);
  }
  return std::nullopt;
}

std::string TokenHttpError::to_string() const { return "error sending request for url (" + url + "): " + detail; }

TokenHttpError redact_error_url(TokenHttpError error) {
  const auto parsed = boost::urls::parse_uri(error.url);
  if (parsed) {
    boost::urls::url url(*parsed);
    redact_sensitive_url_parts(url);
    error.url = std::string(url.buffer());
  } else {
    error.url = std::string(kInvalidURL);
  }
  return error;
}

std::expected<TokenHttpResponse, TokenHttpError> post_token_request(std::string_view url,
                                                                    std::string_view content_type,
                                                                    std::string_view body,
                                                                    const TokenHttpSettings& settings) {
  initialiseCurlOnce();
  TokenHttpError failure{.url = std::string(url)};
  std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
  if (!handle) {
    failure.is_request = true;
    failure.detail = "the HTTP client could not be created";
    return std::unexpected(failure);
  }
  const std::string urlText(url);
  const std::string contentTypeHeader = "Content-Type: " + std::string(content_type);
  std::unique_ptr<curl_slist, HeaderListDeleter> headers(curl_slist_append(nullptr, contentTypeHeader.c_str()));
  // No "Expect: 100-continue" round trip for a small form.
  headers.reset(curl_slist_append(headers.release(), "Expect:"));
  TransferState state;
  CURL* curl = handle.get();
  curl_easy_setopt(curl, CURLOPT_URL, urlText.c_str());
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout.count()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.overall_timeout.count()));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &state);
  const CURLcode code = curl_easy_perform(curl);
  if (code != CURLE_OK) {
    failure.is_timeout = code == CURLE_OPERATION_TIMEDOUT;
    failure.is_connect = code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
                         code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_SSL_CONNECT_ERROR;
    failure.is_request = !failure.is_timeout && !failure.is_connect;
    failure.detail = state.bodyTooLarge ? "the response body exceeds 4 MiB" : curl_easy_strerror(code);
    return std::unexpected(failure);
  }
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  state.response.status = static_cast<std::uint16_t>(status);
  return std::move(state.response);
}

std::string response_text(const TokenHttpResponse& response) {
  std::string_view body = response.body;
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (body.starts_with(kByteOrderMark)) body.remove_prefix(kByteOrderMark.size());
  // Token endpoints answer in UTF-8; other charsets are read the same way, invalid bytes replaced.
  return foundation::text::replacingInvalidUTF8(body);
}

}  // namespace vaded_login::oauth
