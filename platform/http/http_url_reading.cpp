#include "platform/http/http_url_reading.hpp"

#include <curl/curl.h>

#include <ctime>
#include <memory>

namespace platform::http {
namespace {

struct URLDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextDeleter {
  void operator()(char* text) const { curl_free(text); }
};

std::optional<std::string> part(CURLU* url, CURLUPart which) {
  char* text = nullptr;
  if (curl_url_get(url, which, &text, 0) != CURLUE_OK) return std::nullopt;
  const std::unique_ptr<char, TextDeleter> owned(text);
  return std::string(owned.get());
}

}  // namespace

std::optional<HttpURLParts> readHttpURL(std::string_view text) {
  const std::unique_ptr<CURLU, URLDeleter> url(curl_url());
  const std::string terminated(text);
  if (url == nullptr || curl_url_set(url.get(), CURLUPART_URL, terminated.c_str(), 0) != CURLUE_OK) return std::nullopt;
  return HttpURLParts{part(url.get(), CURLUPART_SCHEME), part(url.get(), CURLUPART_HOST), part(url.get(), CURLUPART_URL)};
}

std::optional<std::chrono::system_clock::time_point> readHttpDate(std::string_view text) {
  const time_t parsed = curl_getdate(std::string(text).c_str(), nullptr);
  if (parsed == -1) return std::nullopt;
  return std::chrono::system_clock::from_time_t(parsed);
}

}  // namespace platform::http
