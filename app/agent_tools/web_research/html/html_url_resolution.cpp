#include "app/agent_tools/web_research/html/html_url_resolution.hpp"

#include <boost/url/parse.hpp>

#include <fmt/format.h>

#include "foundation/text/utf8.hpp"

namespace wayfern {

namespace {

bool isASCIIBlank(char byte) { return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f'; }

// Pages write URLs as browsers accept them: blanks at both ends dropped, and spaces, non-ASCII bytes
// and the few other bytes a URL may not hold percent-encoded.
std::string urlTextAsWritten(std::string_view text) {
  while (!text.empty() && isASCIIBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isASCIIBlank(text.back())) text.remove_suffix(1);
  std::string out;
  out.reserve(text.size());
  for (char byte : text) {
    auto value = static_cast<unsigned char>(byte);
    if (value <= 0x20 || value >= 0x7F || std::string_view("\"<>\\^`{|}").find(byte) != std::string_view::npos) {
      out += fmt::format("%{:02X}", value);
    } else {
      out.push_back(byte);
    }
  }
  return out;
}

bool isUsableResearchURL(const boost::urls::url& url) {
  std::string scheme = foundation::text::lowercased(url.scheme());
  if (scheme != "http" && scheme != "https") return false;
  if (!url.has_authority() || url.encoded_host().empty()) return false;
  return !url.has_userinfo();
}

}  // namespace

HtmlURLResolver::HtmlURLResolver(std::string_view baseURL) {
  std::string written = urlTextAsWritten(baseURL);
  auto parsed = boost::urls::parse_uri(written);
  if (parsed) base_ = boost::urls::url(*parsed);
}

std::optional<boost::urls::url> HtmlURLResolver::resolve(std::string_view reference) const {
  std::string written = urlTextAsWritten(reference);
  auto parsed = boost::urls::parse_uri_reference(written);
  if (!parsed) return std::nullopt;
  boost::urls::url resolved;
  if (parsed->has_scheme()) {
    resolved = boost::urls::url(*parsed);
  } else {
    if (!base_) return std::nullopt;
    if (!boost::urls::resolve(*base_, *parsed, resolved)) return std::nullopt;
  }
  if (!isUsableResearchURL(resolved)) return std::nullopt;
  return resolved;
}

std::string htmlPathExtension(const boost::urls::url& url) {
  auto segments = boost::urls::url_view(url).segments();
  if (segments.empty()) return {};
  std::string last = segments.back();
  std::size_t dot = last.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == last.size()) return {};
  return foundation::text::lowercased(last.substr(dot + 1));
}

}  // namespace wayfern
