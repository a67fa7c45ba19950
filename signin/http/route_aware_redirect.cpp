#include "signin/http/route_aware_redirect.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include <algorithm>
#include <array>

#include "signin/http/ascii_text.hpp"

namespace vaded_http_client {
namespace {

namespace urls = boost::urls;

std::optional<std::uint16_t> default_port_of_scheme(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

std::optional<std::uint16_t> effective_port(const urls::url_view& url) {
  if (url.has_port() && !url.port().empty()) return url.port_number();
  return default_port_of_scheme(url.scheme());
}

bool has_control_byte(std::string_view text) {
  return std::ranges::any_of(text, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte <= 0x08) || (byte >= 0x0A && byte <= 0x1F) || byte == 0x7F;
  });
}

}  // namespace

std::string url_without_credentials(const urls::url_view& url, bool origin_only) {
  std::string text = std::string(url.scheme()) + ":";
  if (url.has_authority()) text += "//" + std::string(url.encoded_host_and_port());
  if (origin_only) return text + "/";
  text += url.encoded_path();
  if (url.has_query()) text += "?" + std::string(url.encoded_query());
  return text;
}

bool is_followable_redirect_status(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool same_origin(std::string_view a, std::string_view b) {
  const auto first = urls::parse_uri(a);
  const auto second = urls::parse_uri(b);
  if (!first || !second) return false;
  if (first->scheme() != second->scheme()) return false;
  if (first->has_authority() != second->has_authority()) return false;
  if (lower_ascii(first->encoded_host()) != lower_ascii(second->encoded_host())) return false;
  return effective_port(*first) == effective_port(*second);
}

std::optional<std::string> redirect_url(const HttpResponse& response) {
  const auto location = response.headers.first("location");
  if (!location) return std::nullopt;
  if (!is_visible_ascii_or_tab(*location)) return std::nullopt;
  const auto base = urls::parse_uri(response.url);
  const auto reference = urls::parse_uri_reference(*location);
  if (!base || !reference) return std::nullopt;
  urls::url resolved;
  if (!urls::resolve(*base, *reference, resolved)) return std::nullopt;
  return std::string(resolved.buffer());
}

std::optional<HttpRequest> redirect_request(int status, const HttpRequest& previous, const std::string& next) {
  const bool becomes_get = status == 303 || ((status == 301 || status == 302) && previous.method == "POST");
  if (becomes_get) {
    HttpRequest follow{.method = previous.method == "HEAD" ? "HEAD" : "GET",
                       .url = next,
                       .headers = previous.headers,
                       .body = std::nullopt,
                       .timeout = previous.timeout};
    for (const char* name : {"content-type", "content-length", "content-encoding", "transfer-encoding"}) {
      follow.headers.remove(name);
    }
    return follow;
  }
  if (status == 301 || status == 302 || status == 307 || status == 308) {
    HttpRequest follow = previous;
    follow.url = next;
    return follow;
  }
  return std::nullopt;
}

void remove_sensitive_headers(HeaderMap& headers, std::string_view previous, std::string_view next,
                            std::span<const std::string> further_sensitive_names) {
  if (same_origin(previous, next)) return;
  for (const char* name : {"authorization", "cookie", "proxy-authorization", "www-authenticate", "cookie2"}) {
    headers.remove(name);
  }
  for (const std::string& name : further_sensitive_names) headers.remove(name);
}

void insert_referer(HeaderMap& headers, std::string_view previous, std::string_view next) {
  headers.remove("referer");
  if (url_scheme(next) == "http" && url_scheme(previous) == "https") return;
  const auto parsed = urls::parse_uri(previous);
  if (!parsed) return;
  const std::string text = url_without_credentials(*parsed, !same_origin(previous, next));
  if (has_control_byte(text)) return;
  headers.set("referer", text);
}

std::string url_scheme(std::string_view url) {
  const auto parsed = urls::parse_uri(url);
  return parsed ? std::string(parsed->scheme()) : std::string();
}

}  // namespace vaded_http_client
