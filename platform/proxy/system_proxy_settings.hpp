#pragma once
// The system's proxy settings on this platform and the answer built from them for one URL: GNOME's
// proxy settings read through GSettings when their schema is installed, else the proxy environment
// variables. The answer is the JSON result text the rest of the proxy code reads, with a generation
// that grows whenever the settings or the network state changed since the last question.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::proxy {

struct ProxyServerSetting {
  std::string host = {};
  int port = 0;
  friend bool operator==(const ProxyServerSetting&, const ProxyServerSetting&) = default;
};

struct SystemProxySettings {
  enum class Mode { none, manual, automatic };
  Mode mode = Mode::none;
  std::string autoconfigURL = {};
  ProxyServerSetting http = {};
  ProxyServerSetting https = {};
  ProxyServerSetting socks = {};
  std::vector<std::string> ignoreHosts = {};
  friend bool operator==(const SystemProxySettings&, const SystemProxySettings&) = default;
};

// GNOME's proxy settings through GSettings ("org.gnome.system.proxy"); none when the schema is not
// installed.
std::optional<SystemProxySettings> readDesktopProxySettings();

// GNOME's settings when the schema is installed; otherwise "http_proxy", "https_proxy", "all_proxy" and
// "no_proxy" (either case) of `environment` ("NAME=value" entries).
SystemProxySettings readSystemProxySettings(const std::vector<std::string>& environment);

// Whether the settings send a request to `host` (lowercased) directly: an ignored-hosts entry
// "localhost", "*.example.com", ".example.com", "10.0.0.0/8", "*", or the host exactly.
bool isIgnoredProxyHost(const std::vector<std::string>& ignoreHosts, const std::string& host);

// A host a proxy URL carries as it is: UTF-8 without control characters, spaces or URL delimiters (an
// IPv6 address comes without its brackets).
bool isPlainProxyHost(std::string_view host);

// Interfaces, addresses, routes and name servers, as one comparable text: the count of the kernel's
// change notifications (the whole state where they cannot be had) and the name servers' file stamp.
std::string networkStateSnapshot();

// The generation rule: the same settings and network state keep the generation, any change (or a
// missing snapshot) starts the next one. The first question starts generation 1.
class ProxyGenerationCounter {
 public:
  std::uint64_t observe(const SystemProxySettings& settings, const std::optional<std::string>& networkState);

 private:
  std::mutex mutex_;
  std::uint64_t generation_ = 0;
  std::optional<SystemProxySettings> settings_;
  std::optional<std::string> networkState_;
};

// The result text for a URL under the settings: {"generation","pacURL"} when a script decides, else
// {"generation","routes"[,"error"]}.
std::string proxyResultText(const SystemProxySettings& settings, std::uint64_t generation, std::string_view url);

// The process's own question: settings from GSettings or this process's environment, the process-wide
// generation. Never fails on this platform.
std::optional<std::string> resolveProxy(std::string_view url);

}  // namespace platform::proxy
