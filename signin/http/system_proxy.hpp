#pragma once
// The system's answer to "how does a request to this URL leave the machine": go direct, use this HTTP
// proxy, or no usable answer. Decisions are cached process-wide for a minute (a missing answer for 5
// seconds). The settings come from a source (on this platform GNOME's proxy settings); PAC entries run
// in the relay's PAC engine within 5 seconds each.
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/concurrency/clock.hpp"

namespace vaded_http_client {

struct SystemProxyDecision {
  enum class Case { Direct, Proxy, Unavailable };
  enum class UnavailableReason { NotDetermined, InvalidUrl, UnsupportedProxy };

  Case kind = Case::Unavailable;
  std::string proxy_url = {};  // Proxy: "http://host" or "http://host:port"
  UnavailableReason reason = UnavailableReason::NotDetermined;

  static SystemProxyDecision direct() { return {Case::Direct}; }
  static SystemProxyDecision proxy(std::string url) { return {Case::Proxy, std::move(url)}; }
  static SystemProxyDecision unavailable(UnavailableReason why) { return {Case::Unavailable, {}, why}; }
  friend bool operator==(const SystemProxyDecision&, const SystemProxyDecision&) = default;
};

// One entry of the proxy list the settings give for a URL.
struct SystemProxyEntry {
  enum class Type { None, Http, Https, Socks, AutoConfigurationUrl, AutoConfigurationJavaScript, Other };

  Type type = Type::Other;
  std::string host = {};
  std::optional<std::int32_t> port = {};
  std::string pac_location = {};  // AutoConfigurationUrl
  std::string pac_script = {};    // AutoConfigurationJavaScript
};

// Where the proxy settings come from: the entries for a URL, or none when they cannot be read.
class SystemProxySettingsSource {
 public:
  virtual ~SystemProxySettingsSource() = default;
  virtual std::optional<std::vector<SystemProxyEntry>> proxies_for_url(const std::string& url) = 0;
};

// Runs a PAC file or script for a URL; the entries it answered, or none (failed, or out of time).
class PacEvaluator {
 public:
  virtual ~PacEvaluator() = default;
  virtual std::optional<std::vector<SystemProxyEntry>> evaluate(const SystemProxyEntry& pac_entry,
                                                                const std::string& target_url,
                                                                std::chrono::milliseconds time_limit) = 0;
};

inline constexpr std::chrono::seconds kPacEvaluationLimit{5};

// The reduction of a proxy list to one decision (PAC entries evaluated by `pac`).
SystemProxyDecision proxy_array_decision(const std::vector<SystemProxyEntry>& entries, const std::string& target_url,
                                         PacEvaluator& pac);

// SHA-256 of "system-proxy-cache-v1", one zero byte and the URL, as 64 lower-case hex digits.
std::string system_proxy_cache_key(const std::string& url);

// The decision cache and the system query behind one lock.
class SystemProxyResolver {
 public:
  SystemProxyResolver(std::shared_ptr<SystemProxySettingsSource> source, std::shared_ptr<PacEvaluator> pac,
                      const foundation::Clock& clock);

  // A fresh cached decision, without asking the system.
  std::optional<SystemProxyDecision> cached_decision(const std::string& url);
  // The cached decision, or the system's answer, stored for 60 s (5 s when unavailable). Blocks while
  // another resolution runs.
  SystemProxyDecision decision(const std::string& url);

  std::size_t cached_entry_count();

 private:
  struct CachedSystemProxyDecision {
    SystemProxyDecision decision;
    foundation::Clock::TimePoint expires_at;
  };
  std::optional<SystemProxyDecision> lookup_locked(const std::string& key, foundation::Clock::TimePoint now);
  SystemProxyDecision resolve(const std::string& url);

  std::shared_ptr<SystemProxySettingsSource> source_;
  std::shared_ptr<PacEvaluator> pac_;
  const foundation::Clock& clock_;
  std::mutex mutex_;
  std::map<std::string, CachedSystemProxyDecision> cache_;
};

inline constexpr std::size_t kSystemProxyCacheLimit = 256;

// The process-wide resolver: GNOME's proxy settings, PAC through the relay's engine.
std::shared_ptr<SystemProxyResolver> process_system_proxy_resolver();

}  // namespace vaded_http_client
