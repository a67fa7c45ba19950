#include "app/agent_tools/web_research/loader/research_fetch.hpp"

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

#include "platform/http/url_loading_error.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "platform/http/http_exchange.hpp"

namespace wayfern {
namespace {

using Limits = MacOSWebResearchDocumentLoader;

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::optional<std::string_view> headerOf(const std::vector<std::pair<std::string, std::string>>& headers,
                                         std::string_view name) {
  for (const auto& [field, value] : headers) {
    if (sameNameIgnoringCase(field, name)) return std::string_view(value);
  }
  return std::nullopt;
}

// The declared body length; none when absent or unreadable.
std::optional<unsigned long long> declaredLength(const platform::http::HttpResponse& head) {
  const auto text = headerOf(head.headers, "Content-Length");
  if (!text) return std::nullopt;
  unsigned long long length = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), length);
  if (error == std::errc::result_out_of_range) return std::numeric_limits<unsigned long long>::max();
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return length;
}

bool declaresTooMuch(const platform::http::HttpResponse& head) {
  const auto length = declaredLength(head);
  return length && *length > Limits::kMaximumBodyBytes;
}

bool isRedirection(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The redirect target resolved against the URL that was asked; none when it is no URL.
std::optional<std::string> redirectTarget(std::string_view from, std::string_view location) {
  const auto base = boost::urls::parse_uri(from);
  const auto reference = boost::urls::parse_uri_reference(location);
  if (!base || !reference) return std::nullopt;
  boost::urls::url target;
  if (!boost::urls::resolve(*base, *reference, target)) return std::nullopt;
  return std::string(target.buffer());
}

// Whether the environment names a proxy for the library to use.
bool environmentNamesProxy() {
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

platform::http::HttpTransferRequest researchRequest(std::string url, const WebResearchLoaderOptions& options,
                                                    std::chrono::milliseconds remaining) {
  platform::http::HttpTransferRequest request{.method = "GET", .url = std::move(url)};
  request.headerLines = {"Accept: " + std::string(kResearchAccept), "User-Agent: " + std::string(kResearchUserAgent)};
  platform::http::HttpClientProfile& profile = request.profile;
  profile.protocols = "http,https";
  profile.idleTimeout = options.idleTimeout;
  profile.connectTimeout = options.idleTimeout;
  profile.totalTimeout = std::max(remaining, std::chrono::milliseconds(1));
  profile.decodeContent = true;
  profile.connectTo = options.connectTo;
  profile.trust.certificateAuthorityFile = options.certificateAuthorityFile;
  // Through a proxy the proxy connects to the host; its own address is the one the socket would see.
  profile.publicAddressesOnly = !options.allowNonPublicAddresses && !environmentNamesProxy();
  profile.tuning.hideProxyConnectHeaders = true;
  return request;
}

WebResearchFailure transportFailure(const platform::http::HttpTransferOutcome& outcome) {
  const auto error = URLLoadingError::fromTransferOutcome(outcome);
  if (error.code == URLLoadingError::cancelled) return WebResearchFailure::plain(WebResearchFailure::Case::cancelled);
  return WebResearchFailure::transport(error.code);
}

}  // namespace

std::optional<std::string_view> FetchedResearchBody::header(std::string_view name) const {
  return headerOf(headers, name);
}

boost::asio::awaitable<std::expected<FetchedResearchBody, WebResearchFailure>> fetchResearchBody(
    platform::http::HttpMulti& multi, std::string url, const WebResearchLoaderOptions& options) {
  static const foundation::SystemClock systemClock;
  const foundation::Clock& clock = options.clock ? *options.clock : systemClock;
  const auto deadline = clock.now() + options.totalTimeout;
  std::string current = std::move(url);
  for (int hop = 0; hop <= Limits::kMaximumRedirects; ++hop) {
    auto limit = platform::http::HttpBodyLimit::atMost(Limits::kMaximumBodyBytes);
    // Neither a redirect's nor a refusal's body is read, nor one declared larger than the limit.
    limit.readsBodyOf = [](const platform::http::HttpResponse& head) {
      return head.status >= 200 && head.status <= 299 && !declaresTooMuch(head);
    };
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock.now());
    if (remaining.count() <= 0) co_return std::unexpected(
          transportFailure(platform::http::HttpTransferOutcome::endedAs(platform::http::HttpTransferFailure::timedOut)));
    platform::http::HttpExchangeResult exchanged;
    try {
      exchanged = co_await platform::http::exchangeHttp(multi, researchRequest(current, options, remaining), limit);
    } catch (const boost::system::system_error& failure) {
      if (failure.code() != boost::asio::error::operation_aborted) throw;
      co_return std::unexpected(WebResearchFailure::plain(WebResearchFailure::Case::cancelled));
    }
    platform::http::HttpResponse& response = exchanged.response;
    const bool answered = exchanged.outcome.succeeded() || response.bodyRefused || response.bodyExceedsLimit;
    if (!answered) co_return std::unexpected(transportFailure(exchanged.outcome));
    if (response.status == 0) co_return std::unexpected(WebResearchFailure::plain(WebResearchFailure::Case::responseNotHTTP));
    if (isRedirection(response.status)) {
      const auto location = headerOf(response.headers, "Location");
      const auto target = location ? redirectTarget(current, *location) : std::nullopt;
      // The rule for every hop is the rule for the first request; nothing of this one is carried on.
      if (target && isFetchableResearchURL(*target)) {
        current = *target;
        continue;
      }
    }
    if (response.status < 200 || response.status > 299) co_return std::unexpected(WebResearchFailure::httpStatus(response.status));
    if (response.bodyRefused || response.bodyExceedsLimit) {
      co_return std::unexpected(WebResearchFailure::plain(WebResearchFailure::Case::responseTooLarge));
    }
    co_return FetchedResearchBody{std::move(current), std::move(response.headers), std::move(response.body)};
  }
  co_return std::unexpected(WebResearchFailure::transport(kTooManyRedirectsCode));
}

}  // namespace wayfern
