#include "app/feedback_telemetry/updates/macos_update_feed.hpp"

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include <chrono>

#include "app/feedback_telemetry/updates/update_feed_format.hpp"
#include "app/feedback_telemetry/updates/update_feed_signature.hpp"
#include "platform/http/http_exchange.hpp"
#include "platform/http/url_loading_error.hpp"

namespace wayfern {

using platform::http::HttpTransferFailure;
using Case = MacOSUpdateFeedFailure::Case;

namespace {

bool isRedirect(long status) { return status >= 300 && status < 400; }

}  // namespace

platform::http::HttpClientProfile updateHttpProfile(const UpdateTransport& transport) {
  platform::http::HttpClientProfile profile;
  // Redirects keep to these schemes, so an "http" hop ends the transfer instead of being followed.
  profile.protocols = "https";
  profile.redirectLimit = 10;
  profile.totalTimeout = std::chrono::seconds(30);
  profile.trust = transport.trust;
  profile.trust.atLeastTls12 = true;
  profile.connectTo = transport.connectTo;
  return profile;
}

MacOSUpdateFeed::Result MacOSUpdateFeed::parseRelease(std::string_view feed) const {
  const auto content = verifiedFeedContent(feed, publicKey);
  if (!content) return std::unexpected(content.error());
  return readFeedRelease(*content, {.hostBuild = hostBuild, .systemVersion = systemVersion});
}

boost::asio::awaitable<MacOSUpdateFeed::Result> MacOSUpdateFeed::fetchRelease(platform::http::HttpMulti& multi) const {
  platform::http::HttpTransferRequest request{.url = url, .profile = updateHttpProfile(transport)};
  auto limit = platform::http::HttpBodyLimit::atMost(update_feed::kMaximumFeedBytes);
  // A redirect's head passes so that the library follows it; only a 200's body is read.
  limit.readsBodyOf = [](const platform::http::HttpResponse& head) {
    return head.status == 200 || isRedirect(head.status);
  };
  platform::http::HttpExchangeResult result;
  try {
    result = co_await platform::http::exchangeHttp(multi, std::move(request), std::move(limit));
  } catch (const boost::system::system_error& failure) {
    if (failure.code() == boost::asio::error::operation_aborted)
      co_return std::unexpected(UpdateFeedError{UpdateFeedCancelled{}});
    throw;
  }
  const auto& response = result.response;
  if (response.bodyExceedsLimit) co_return std::unexpected(UpdateFeedError::feed(Case::oversizedFeed));
  if (!result.outcome.succeeded() && !response.bodyRefused) {
    const HttpTransferFailure failure = result.outcome.failure();
    if (failure == HttpTransferFailure::cancelled) co_return std::unexpected(UpdateFeedError{UpdateFeedCancelled{}});
    if (failure == HttpTransferFailure::unsupportedScheme)
      co_return std::unexpected(UpdateFeedError::feed(Case::invalidResponse));
    co_return std::unexpected(UpdateFeedError{UpdateFeedTransferFailure{
        failure, URLLoadingError::fromTransferOutcome(result.outcome).code, result.outcome.code,
        result.outcome.errorText.empty() ? result.outcome.codeText() : result.outcome.errorText}});
  }
  // A redirect still standing as the answer pointed somewhere other than "https".
  if (isRedirect(response.status)) co_return std::unexpected(UpdateFeedError::feed(Case::invalidResponse));
  if (response.status != 200)
    co_return std::unexpected(UpdateFeedError{MacOSUpdateFeedHTTPStatusFailure{response.status}});
  co_return parseRelease(response.body);
}

}  // namespace wayfern
