#pragma once
// URLs and dates read as the transfer library reads them, for callers that must accept exactly what a
// transfer will (an endpoint checked once, then sent to) or follow the library's date rules.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace platform::http {

struct HttpURLParts {
  std::optional<std::string> scheme;
  std::optional<std::string> host;
  std::optional<std::string> normalized;  // the whole URL as the library writes it back
};

// None when `text` is no absolute URL (no scheme is guessed); a part is none when the library cannot
// give it.
std::optional<HttpURLParts> readHttpURL(std::string_view text);

// A date in one of the forms HTTP and cookies use ("Wed, 21 Oct 2015 07:28:00 GMT" and the older ones);
// none when the text is no such date.
std::optional<std::chrono::system_clock::time_point> readHttpDate(std::string_view text);

}  // namespace platform::http
