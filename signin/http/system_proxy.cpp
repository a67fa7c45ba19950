#include "signin/http/system_proxy.hpp"

#include <boost/url/parse.hpp>

#include <algorithm>

#include "foundation/crypto/sha256.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "signin/http/desktop_proxy_settings.hpp"
#include "signin/http/pac_evaluation.hpp"

namespace vaded_http_client {

std::string system_proxy_cache_key(const std::string& url) {
  std::string keyed("system-proxy-cache-v1");
  keyed.push_back('\0');
  keyed += url;
  return foundation::sha256Hex(keyed);
}

SystemProxyDecision proxy_array_decision(const std::vector<SystemProxyEntry>& entries, const std::string& target_url,
                                         PacEvaluator& pac) {
  using Type = SystemProxyEntry::Type;
  if (entries.empty()) return SystemProxyDecision::direct();
  bool unsupported_seen = false;
  for (const SystemProxyEntry& entry : entries) {
    switch (entry.type) {
      case Type::None:
        return SystemProxyDecision::direct();
      case Type::Http:
      case Type::Https: {
        if (entry.host.empty()) break;
        const bool ipv6 = entry.host.find(':') != std::string::npos && !entry.host.starts_with('[');
        const std::string host = ipv6 ? "[" + entry.host + "]" : entry.host;
        if (entry.port && *entry.port > 0) return SystemProxyDecision::proxy("http://" + host + ":" + std::to_string(*entry.port));
        return SystemProxyDecision::proxy("http://" + host);
      }
      case Type::Socks:
        unsupported_seen = true;
        break;
      case Type::AutoConfigurationUrl:
      case Type::AutoConfigurationJavaScript: {
        if (entry.type == Type::AutoConfigurationUrl ? entry.pac_location.empty() : entry.pac_script.empty()) break;
        const auto delivered = pac.evaluate(entry, target_url, kPacEvaluationLimit);
        if (!delivered) break;
        const SystemProxyDecision inner = proxy_array_decision(*delivered, target_url, pac);
        if (inner.kind != SystemProxyDecision::Case::Unavailable) return inner;
        if (inner.reason == SystemProxyDecision::UnavailableReason::UnsupportedProxy) unsupported_seen = true;
        break;
      }
      case Type::Other:
        break;
    }
  }
  return SystemProxyDecision::unavailable(unsupported_seen ? SystemProxyDecision::UnavailableReason::UnsupportedProxy
                                                           : SystemProxyDecision::UnavailableReason::NotDetermined);
}

SystemProxyResolver::SystemProxyResolver(std::shared_ptr<SystemProxySettingsSource> source,
                                         std::shared_ptr<PacEvaluator> pac, const foundation::Clock& clock)
    : source_(std::move(source)), pac_(std::move(pac)), clock_(clock) {}

std::optional<SystemProxyDecision> SystemProxyResolver::lookup_locked(const std::string& key,
                                                                      foundation::Clock::TimePoint now) {
  const auto found = cache_.find(key);
  if (found == cache_.end()) return std::nullopt;
  if (found->second.expires_at > now) return found->second.decision;
  cache_.erase(found);
  return std::nullopt;
}

std::optional<SystemProxyDecision> SystemProxyResolver::cached_decision(const std::string& url) {
  const std::lock_guard lock(mutex_);
  return lookup_locked(system_proxy_cache_key(url), clock_.now());
}

SystemProxyDecision SystemProxyResolver::resolve(const std::string& url) {
  if (!boost::urls::parse_uri(url)) {
    return SystemProxyDecision::unavailable(SystemProxyDecision::UnavailableReason::InvalidUrl);
  }
  const auto entries = source_->proxies_for_url(url);
  if (!entries) return SystemProxyDecision::unavailable(SystemProxyDecision::UnavailableReason::NotDetermined);
  return proxy_array_decision(*entries, url, *pac_);
}

SystemProxyDecision SystemProxyResolver::decision(const std::string& url) {
  // Held across the system query: resolutions of the whole process run one after the other.
  const std::lock_guard lock(mutex_);
  const std::string key = system_proxy_cache_key(url);
  if (auto cached = lookup_locked(key, clock_.now())) return *cached;
  SystemProxyDecision answer = resolve(url);
  const auto now = clock_.now();
  const auto lifetime = answer.kind == SystemProxyDecision::Case::Unavailable ? std::chrono::seconds(5)
                                                                              : std::chrono::seconds(60);
  std::erase_if(cache_, [now](const auto& entry) { return entry.second.expires_at <= now; });
  if (cache_.size() >= kSystemProxyCacheLimit && !cache_.contains(key)) {
    const auto earliest = std::ranges::min_element(
        cache_, [](const auto& a, const auto& b) { return a.second.expires_at < b.second.expires_at; });
    cache_.erase(earliest);
  }
  cache_.insert_or_assign(key, CachedSystemProxyDecision{answer, now + lifetime});
  return answer;
}

std::size_t SystemProxyResolver::cached_entry_count() {
  const std::lock_guard lock(mutex_);
  return cache_.size();
}

std::shared_ptr<SystemProxyResolver> process_system_proxy_resolver() {
  static const foundation::SystemClock clock;
  static const auto resolver = std::make_shared<SystemProxyResolver>(
      std::make_shared<DesktopProxySettings>(), std::make_shared<RelayPacEvaluator>(), clock);
  return resolver;
}

}  // namespace vaded_http_client
