#include "browser_provider/values/browser_url/browser_url.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

namespace browser_provider {

namespace {

// The port a scheme implies, for the schemes whose URLs the browser writes without it.
std::optional<std::string_view> defaultPort(boost::urls::scheme scheme) {
  switch (scheme) {
    case boost::urls::scheme::http:
    case boost::urls::scheme::ws:
      return "80";
    case boost::urls::scheme::https:
    case boost::urls::scheme::wss:
      return "443";
    case boost::urls::scheme::ftp:
      return "21";
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<BrowserURL> BrowserURL::parse(std::string_view text) {
  const auto parsed = boost::urls::parse_uri(text);
  if (!parsed) return std::nullopt;
  boost::urls::url url(*parsed);
  url.normalize();
  const auto scheme = url.scheme_id();
  const auto implied = defaultPort(scheme);
  if (url.has_port() && (url.port().empty() || (implied && url.port() == *implied))) url.remove_port();
  const bool web = (scheme == boost::urls::scheme::http || scheme == boost::urls::scheme::https) &&
                   url.has_authority() && !url.encoded_host().empty() && !url.has_userinfo();
  if (!implied || !url.has_authority() || !url.encoded_path().empty()) {
    return BrowserURL(std::string(url.buffer()), web);
  }
  // An empty path after the authority is written "/" (the library's own path setter adds a dot segment).
  std::string form = std::string(url.scheme()) + "://" + std::string(url.encoded_authority()) + "/";
  if (url.has_query()) form += "?" + std::string(url.encoded_query());
  if (url.has_fragment()) form += "#" + std::string(url.encoded_fragment());
  return BrowserURL(std::move(form), web);
}

std::string browserURLForm(std::string_view text) {
  const auto url = BrowserURL::parse(text);
  return url ? url->absoluteString() : std::string(text);
}

bool isSameBrowserURL(std::string_view first, std::string_view second) {
  return browserURLForm(first) == browserURLForm(second);
}

bool isWebDocumentURL(std::string_view text) {
  const auto url = BrowserURL::parse(text);
  return url && url->isWebDocument();
}

}  // namespace browser_provider
