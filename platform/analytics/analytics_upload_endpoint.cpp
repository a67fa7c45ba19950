#include "platform/analytics/analytics_upload_endpoint.hpp"

#include <curl/curl.h>

#include <memory>

namespace platform {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextDeleter {
  void operator()(char* text) const { curl_free(text); }
};
using OwnedText = std::unique_ptr<char, TextDeleter>;

OwnedText part(CURLU* url, CURLUPart which) {
  char* text = nullptr;
  if (curl_url_get(url, which, &text, 0) != CURLUE_OK) return nullptr;
  return OwnedText(text);
}

}  // namespace

std::expected<AnalyticsUploadEndpoint, AnalyticsUploadEndpoint::Refusal> AnalyticsUploadEndpoint::parse(
    std::string_view text) {
  const std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  const std::string terminated(text);
  // Only absolute URLs: no scheme is guessed and no other scheme is accepted.
  if (url == nullptr || curl_url_set(url.get(), CURLUPART_URL, terminated.c_str(), 0) != CURLUE_OK) {
    return std::unexpected(Refusal::notAURL);
  }
  const OwnedText scheme = part(url.get(), CURLUPART_SCHEME);
  if (scheme == nullptr || (std::string_view(scheme.get()) != "http" && std::string_view(scheme.get()) != "https")) {
    return std::unexpected(Refusal::notHTTP);
  }
  const OwnedText host = part(url.get(), CURLUPART_HOST);
  if (host == nullptr || *host == '\0') return std::unexpected(Refusal::noHost);
  const OwnedText normalised = part(url.get(), CURLUPART_URL);
  if (normalised == nullptr) return std::unexpected(Refusal::notAURL);
  return AnalyticsUploadEndpoint(normalised.get());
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
