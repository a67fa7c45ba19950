#include "platform/proxy/proxy_text.hpp"

#include <boost/beast/http/status.hpp>

namespace platform::proxy {

std::string asciiLowercase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lower;
}

std::string_view standardReasonPhrase(int status) {
  if (status < 100 || status > 999) return {};
  const auto phrase = boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(status));
  return phrase == "<unknown-status>" ? std::string_view() : std::string_view(phrase.data(), phrase.size());
}

std::string httpStatusText(int status) {
  return "HTTP " + std::to_string(status) + " " + std::string(standardReasonPhrase(status));
}

}  // namespace platform::proxy
