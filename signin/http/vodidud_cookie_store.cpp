#include "signin/http/vodidud_cookie_store.hpp"

#include <boost/url/parse.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <mutex>

#include "platform/http/http_url_reading.hpp"
#include "signin/http/ascii_text.hpp"
#include "signin/http/vodidud_hosts.hpp"

namespace vaded_http_client {
namespace {

std::string_view trimmed_spaces_and_tabs(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The host and path of a URL that qualifies (https, an allowed host), else nothing.
std::optional<std::pair<std::string, std::string>> qualifying_host_and_path(const std::string& url) {
  const auto parsed = boost::urls::parse_uri(url);
  if (!parsed || parsed->scheme() != "https" || !parsed->has_authority()) return std::nullopt;
  std::string host = lower_ascii(parsed->encoded_host());
  if (host.empty() || !is_allowed_vodidud_host(host)) return std::nullopt;
  std::string path(parsed->encoded_path());
  return std::pair{std::move(host), path.empty() ? std::string("/") : std::move(path)};
}

bool domain_matches(std::string_view host, std::string_view domain) {
  return host == domain || (host.size() > domain.size() && host.ends_with(domain) &&
                            host[host.size() - domain.size() - 1] == '.');
}

bool path_matches(std::string_view request_path, std::string_view cookie_path) {
  if (request_path == cookie_path) return true;
  if (!request_path.starts_with(cookie_path)) return false;
  return cookie_path.ends_with('/') || request_path[cookie_path.size()] == '/';
}

// RFC 6265 section 5.1.4: the directory of the request path.
std::string default_cookie_path(std::string_view request_path) {
  if (request_path.empty() || request_path.front() != '/') return "/";
  const auto last_slash = request_path.rfind('/');
  return last_slash == 0 ? "/" : std::string(request_path.substr(0, last_slash));
}

}  // namespace

bool is_allowed_cloudflare_cookie_name(std::string_view name) {
  static constexpr std::array<std::string_view, 10> kNames{"__cflb",   "__cf_bm",   "__cfseq",    "__oailb",
                                                           "_cfuvid",  "__cfruid",  "cf_use_ob",  "cf_ob_info",
                                                           "cf_clearance", "__cfwaitingroom"};
  return name.starts_with("cf_chl_") || std::ranges::find(kNames, name) != kNames.end();
}

bool is_allowed_vodidud_host(std::string_view host) {
  auto is_subdomain_of = [host](std::string_view parent) {
    return host.size() > parent.size() + 1 && host.ends_with(parent) && host[host.size() - parent.size() - 1] == '.';
  };
  return host == vodidud_primary_host() || host == vodidud_second_host() || host == vodidud_staging_host() ||
         is_subdomain_of(vodidud_primary_host()) || is_subdomain_of(vodidud_staging_host());
}

void VodiDudCloudflareCookieStore::store_response_cookies(const std::vector<std::string>& set_cookie_values,
                                                        const std::string& url) {
  const auto target = qualifying_host_and_path(url);
  if (!target) return;
  const std::unique_lock lock(mutex_);
  for (const std::string& value : set_cookie_values) {
    if (!is_visible_ascii_or_tab(value)) continue;
    const auto equals = value.find('=');
    if (equals == std::string::npos) continue;
    const std::string_view name = trimmed_spaces_and_tabs(std::string_view(value).substr(0, equals));
    if (name.empty() || !is_allowed_cloudflare_cookie_name(name)) continue;
    store_one(value, target->first, target->second);
  }
}

void VodiDudCloudflareCookieStore::store_one(std::string_view set_cookie, std::string_view host,
                                            std::string_view request_path) {
  const auto first_semicolon = set_cookie.find(';');
  const std::string_view pair = set_cookie.substr(0, first_semicolon);
  const auto equals = pair.find('=');
  StoredCookie cookie;
  cookie.name = std::string(trimmed_spaces_and_tabs(pair.substr(0, equals)));
  cookie.value = std::string(trimmed_spaces_and_tabs(pair.substr(equals + 1)));
  cookie.domain = std::string(host);
  cookie.path = default_cookie_path(request_path);
  const auto now = std::chrono::system_clock::now();
  std::optional<std::chrono::system_clock::time_point> max_age_expiry;
  std::string_view attributes = first_semicolon == std::string_view::npos ? std::string_view() : set_cookie.substr(first_semicolon + 1);
  while (!attributes.empty()) {
    const auto next = attributes.find(';');
    const std::string_view attribute = attributes.substr(0, next);
    attributes = next == std::string_view::npos ? std::string_view() : attributes.substr(next + 1);
    const auto attribute_equals = attribute.find('=');
    const std::string key = lower_ascii(trimmed_spaces_and_tabs(attribute.substr(0, attribute_equals)));
    const std::string_view attribute_value =
        attribute_equals == std::string_view::npos ? std::string_view() : trimmed_spaces_and_tabs(attribute.substr(attribute_equals + 1));
    if (key == "domain" && !attribute_value.empty()) {
      std::string domain = lower_ascii(attribute_value.front() == '.' ? attribute_value.substr(1) : attribute_value);
      // A cookie for a domain the answering host does not belong to is refused (RFC 6265 5.3 step 6).
      if (!domain_matches(host, domain)) return;
      cookie.domain = std::move(domain);
      cookie.host_only = false;
    } else if (key == "path") {
      cookie.path = attribute_value.empty() || attribute_value.front() != '/' ? default_cookie_path(request_path)
                                                                             : std::string(attribute_value);
    } else if (key == "secure") {
      cookie.secure = true;
    } else if (key == "max-age") {
      long long seconds = 0;
      const auto [end, error] = std::from_chars(attribute_value.data(), attribute_value.data() + attribute_value.size(), seconds);
      if (error == std::errc() && end == attribute_value.data() + attribute_value.size()) {
        max_age_expiry = seconds <= 0 ? std::chrono::system_clock::time_point::min() : now + std::chrono::seconds(seconds);
      }
    } else if (key == "expires") {
      if (const auto parsed = platform::http::readHttpDate(attribute_value)) cookie.expires = *parsed;
    }
  }
  if (max_age_expiry) cookie.expires = max_age_expiry;
  const auto same = std::ranges::find_if(cookies_, [&](const StoredCookie& stored) {
    return stored.name == cookie.name && stored.domain == cookie.domain && stored.path == cookie.path;
  });
  const bool expired = cookie.expires && *cookie.expires <= now;
  if (same != cookies_.end()) {
    if (expired) {
      cookies_.erase(same);
      return;
    }
    cookie.creation = same->creation;
    *same = std::move(cookie);
    return;
  }
  if (expired) return;
  cookie.creation = next_creation_++;
  cookies_.push_back(std::move(cookie));
}

std::optional<std::string> VodiDudCloudflareCookieStore::cookie_header_for(const std::string& url) {
  const auto target = qualifying_host_and_path(url);
  if (!target) return std::nullopt;
  const auto& [host, path] = *target;
  const auto now = std::chrono::system_clock::now();
  std::vector<const StoredCookie*> matching;
  const std::shared_lock lock(mutex_);
  for (const StoredCookie& cookie : cookies_) {
    const bool domain_ok = cookie.host_only ? host == cookie.domain : domain_matches(host, cookie.domain);
    if (domain_ok && path_matches(path, cookie.path) && !(cookie.expires && *cookie.expires <= now)) {
      matching.push_back(&cookie);
    }
  }
  // RFC 6265 5.4: longer paths first, then the earlier created.
  std::ranges::sort(matching, [](const StoredCookie* a, const StoredCookie* b) {
    if (a->path.size() != b->path.size()) return a->path.size() > b->path.size();
    return a->creation < b->creation;
  });
  std::string header;
  for (const StoredCookie* cookie : matching) {
    const std::string pair = cookie->name + "=" + cookie->value;
    if (!is_visible_ascii_or_tab(pair) || !is_allowed_cloudflare_cookie_name(cookie->name)) continue;
    if (!header.empty()) header += "; ";
    header += pair;
  }
  if (header.empty()) return std::nullopt;
  return header;
}

std::shared_ptr<VodiDudCloudflareCookieStore> shared_vodidud_cloudflare_cookie_store() {
  static const auto store = std::make_shared<VodiDudCloudflareCookieStore>();
  return store;
}

}  // namespace vaded_http_client
