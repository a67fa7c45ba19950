#include "platform/analytics/analytics_upload_endpoint.hpp"

#include "platform/http/http_url_reading.hpp"

namespace platform {

std::expected<AnalyticsUploadEndpoint, AnalyticsUploadEndpoint::Refusal> AnalyticsUploadEndpoint::parse(
    std::string_view text) {
  // Only absolute URLs, read as the transfers will read them: no scheme is guessed and no other scheme
  // is accepted.
  const auto url = http::readHttpURL(text);
  if (!url) return std::unexpected(Refusal::notAURL);
  if (!url->scheme || (*url->scheme != "http" && *url->scheme != "https")) return std::unexpected(Refusal::notHTTP);
  if (!url->host || url->host->empty()) return std::unexpected(Refusal::noHost);
  if (!url->normalized) return std::unexpected(Refusal::notAURL);
  return AnalyticsUploadEndpoint(*url->normalized);
}

std::string_view describe(AnalyticsUploadEndpoint::Refusal refusal) {
  switch (refusal) {
    case AnalyticsUploadEndpoint::Refusal::notAURL: return "the analytics upload endpoint is no absolute URL";
    case AnalyticsUploadEndpoint::Refusal::notHTTP: return "the analytics upload endpoint is neither http nor https";
    case AnalyticsUploadEndpoint::Refusal::noHost: return "the analytics upload endpoint names no host";
  }
  return "the analytics upload endpoint is refused";
}

}  // namespace platform
