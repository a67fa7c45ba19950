#include "signin/http/vodidud_cookie_store.hpp"

#include <curl/curl.h>

#include <boost/url/parse.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <mutex>

#include "signin/http/vodidud_hosts.hpp"

namespace signin {
namespace {

std::string_view trimmedSpacesAndTabs(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool isPrintableOrTab(std::string_view text) {
  return std::ranges::all_of(text, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 0x20 && byte <= 0x7E);
  });
}

std::string lowerAscii(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lowered;
}

// The host and path of a URL that qualifies (https, an allowed host), else nothing.
std::optional<std::pair<std::string, std::string>> qualifyingHostAndPath(const std::string& url) {
  const auto parsed = boost::urls::parse_uri(url);
  if (!parsed || parsed->scheme() != "https" || !parsed->has_authority()) return std::nullopt;
  std::string host = lowerAscii(parsed->encoded_host());
  if (host.empty() || !isAllowedVodidudHost(host)) return std::nullopt;
  std::string path(parsed->encoded_path());
  return std::pair{std::move(host), path.empty() ? std::string("/") : std::move(path)};
}

bool domainMatches(std::string_view host, std::string_view domain) {
  return host == domain || (host.size() > domain.size() && host.ends_with(domain) &&
                            host[host.size() - domain.size() - 1] == '.');
}

bool pathMatches(std::string_view requestPath, std::string_view cookiePath) {
  if (requestPath == cookiePath) return true;
  if (!requestPath.starts_with(cookiePath)) return false;
  return cookiePath.ends_with('/') || requestPath[cookiePath.size()] == '/';
}

// RFC 6265 section 5.1.4: the directory of the request path.
std::string defaultCookiePath(std::string_view requestPath) {
  if (requestPath.empty() || requestPath.front() != '/') return "/";
  const auto lastSlash = requestPath.rfind('/');
  return lastSlash == 0 ? "/" : std::string(requestPath.substr(0, lastSlash));
}

}  // namespace

bool isAllowedCloudflareCookieName(std::string_view name) {
  static constexpr std::array<std::string_view, 10> kNames{"__cflb",   "__cf_bm",   "__cfseq",    "__oailb",
                                                           "_cfuvid",  "__cfruid",  "cf_use_ob",  "cf_ob_info",
                                                           "cf_clearance", "__cfwaitingroom"};
  return name.starts_with("cf_chl_") || std::ranges::find(kNames, name) != kNames.end();
}

bool isAllowedVodidudHost(std::string_view host) {
  auto isSubdomainOf = [host](std::string_view parent) {
    return host.size() > parent.size() + 1 && host.ends_with(parent) && host[host.size() - parent.size() - 1] == '.';
  };
  return host == kVodidudPrimaryHost || host == kVodidudSecondHost || host == kVodidudStagingHost ||
         isSubdomainOf(kVodidudPrimaryHost) || isSubdomainOf(kVodidudStagingHost);
}

void VodidudCloudflareCookieStore::storeResponseCookies(const std::vector<std::string>& setCookieValues,
                                                        const std::string& url) {
  const auto target = qualifyingHostAndPath(url);
  if (!target) return;
  const std::unique_lock lock(mutex_);
  for (const std::string& value : setCookieValues) {
    if (!isPrintableOrTab(value)) continue;
    const auto equals = value.find('=');
    if (equals == std::string::npos) continue;
    const std::string_view name = trimmedSpacesAndTabs(std::string_view(value).substr(0, equals));
    if (name.empty() || !isAllowedCloudflareCookieName(name)) continue;
    storeOne(value, target->first, target->second);
  }
}

void VodidudCloudflareCookieStore::storeOne(std::string_view setCookie, std::string_view host,
                                            std::string_view requestPath) {
  const auto firstSemicolon = setCookie.find(';');
  const std::string_view pair = setCookie.substr(0, firstSemicolon);
  const auto equals = pair.find('=');
  StoredCookie cookie;
  cookie.name = std::string(trimmedSpacesAndTabs(pair.substr(0, equals)));
  cookie.value = std::string(trimmedSpacesAndTabs(pair.substr(equals + 1)));
  cookie.domain = std::string(host);
  cookie.path = defaultCookiePath(requestPath);
  const auto now = std::chrono::system_clock::now();
  std::optional<std::chrono::system_clock::time_point> maxAgeExpiry;
  std::string_view attributes = firstSemicolon == std::string_view::npos ? std::string_view() : setCookie.substr(firstSemicolon + 1);
  while (!attributes.empty()) {
    const auto next = attributes.find(';');
    const std::string_view attribute = attributes.substr(0, next);
    attributes = next == std::string_view::npos ? std::string_view() : attributes.substr(next + 1);
    const auto attributeEquals = attribute.find('=');
    const std::string key = lowerAscii(trimmedSpacesAndTabs(attribute.substr(0, attributeEquals)));
    const std::string_view attributeValue =
        attributeEquals == std::string_view::npos ? std::string_view() : trimmedSpacesAndTabs(attribute.substr(attributeEquals + 1));
    if (key == "domain" && !attributeValue.empty()) {
      std::string domain = lowerAscii(attributeValue.front() == '.' ? attributeValue.substr(1) : attributeValue);
      // A cookie for a domain the answering host does not belong to is refused (RFC 6265 5.3 step 6).
      if (!domainMatches(host, domain)) return;
      cookie.domain = std::move(domain);
      cookie.hostOnly = false;
    } else if (key == "path") {
      cookie.path = attributeValue.empty() || attributeValue.front() != '/' ? defaultCookiePath(requestPath)
                                                                             : std::string(attributeValue);
    } else if (key == "secure") {
      cookie.secure = true;
    } else if (key == "max-age") {
      long long seconds = 0;
      const auto [end, error] = std::from_chars(attributeValue.data(), attributeValue.data() + attributeValue.size(), seconds);
      if (error == std::errc() && end == attributeValue.data() + attributeValue.size()) {
        maxAgeExpiry = seconds <= 0 ? std::chrono::system_clock::time_point::min() : now + std::chrono::seconds(seconds);
      }
    } else if (key == "expires") {
      const time_t parsed = curl_getdate(std::string(attributeValue).c_str(), nullptr);
      if (parsed != -1) cookie.expires = std::chrono::system_clock::from_time_t(parsed);
    }
  }
  if (maxAgeExpiry) cookie.expires = maxAgeExpiry;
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
  cookie.creation = nextCreation_++;
  cookies_.push_back(std::move(cookie));
}

std::optional<std::string> VodidudCloudflareCookieStore::cookieHeaderFor(const std::string& url) {
  const auto target = qualifyingHostAndPath(url);
  if (!target) return std::nullopt;
  const auto& [host, path] = *target;
  const auto now = std::chrono::system_clock::now();
  std::vector<const StoredCookie*> matching;
  const std::shared_lock lock(mutex_);
  for (const StoredCookie& cookie : cookies_) {
    const bool domainOk = cookie.hostOnly ? host == cookie.domain : domainMatches(host, cookie.domain);
    if (domainOk && pathMatches(path, cookie.path) && !(cookie.expires && *cookie.expires <= now)) {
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
    if (!isPrintableOrTab(pair) || !isAllowedCloudflareCookieName(cookie->name)) continue;
    if (!header.empty()) header += "; ";
    header += pair;
  }
  if (header.empty()) return std::nullopt;
  return header;
}

std::shared_ptr<VodidudCloudflareCookieStore> sharedVodidudCookieStore() {
  static const auto store = std::make_shared<VodidudCloudflareCookieStore>();
  return store;
}

}  // namespace signin
