#include "platform/proxy/system_proxy_settings.hpp"

#include <arpa/inet.h>
#include <gio/gio.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/url/parse.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>

#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"
#include "platform/proxy/proxy_text.hpp"

extern char** environ;

namespace platform::proxy {
namespace {

constexpr const char* kProxySchema = "org.gnome.system.proxy";

// GSettings objects are made once and read under one lock.
struct GnomeProxySettings {
  std::mutex mutex;
  GSettings* proxy = nullptr;
  GSettings* http = nullptr;
  GSettings* https = nullptr;
  GSettings* socks = nullptr;

  static GnomeProxySettings* installed() {
    static GnomeProxySettings* settings = [] () -> GnomeProxySettings* {
      GSettingsSchemaSource* source = g_settings_schema_source_get_default();
      GSettingsSchema* schema = source != nullptr ? g_settings_schema_source_lookup(source, kProxySchema, TRUE) : nullptr;
      if (schema == nullptr) return nullptr;
      g_settings_schema_unref(schema);
      auto* made = new GnomeProxySettings();
      made->proxy = g_settings_new(kProxySchema);
      made->http = g_settings_get_child(made->proxy, "http");
      made->https = g_settings_get_child(made->proxy, "https");
      made->socks = g_settings_get_child(made->proxy, "socks");
      return made;
    }();
    return settings;
  }

  static std::string text(GSettings* settings, const char* key) {
    gchar* value = g_settings_get_string(settings, key);
    std::string copy = value != nullptr ? value : "";
    g_free(value);
    return copy;
  }

  static ProxyServerSetting server(GSettings* settings) {
    return {text(settings, "host"), g_settings_get_int(settings, "port")};
  }

  SystemProxySettings read() {
    const std::lock_guard lock(mutex);
    SystemProxySettings settings;
    const std::string mode = text(proxy, "mode");
    settings.mode = mode == "manual" ? SystemProxySettings::Mode::manual
                    : mode == "auto" ? SystemProxySettings::Mode::automatic
                                     : SystemProxySettings::Mode::none;
    settings.autoconfigURL = text(proxy, "autoconfig-url");
    gchar** ignored = g_settings_get_strv(proxy, "ignore-hosts");
    for (gchar** entry = ignored; entry != nullptr && *entry != nullptr; ++entry) settings.ignoreHosts.emplace_back(*entry);
    g_strfreev(ignored);
    settings.http = server(http);
    settings.https = server(https);
    settings.socks = server(socks);
    return settings;
  }
};

std::optional<std::string> environmentValue(const std::vector<std::string>& environment, std::string_view name) {
  const std::string lower = asciiLowercase(name);
  std::string upper(name);
  std::ranges::transform(upper, upper.begin(), [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; });
  for (const std::string& wanted : {lower, upper}) {
    for (const std::string& entry : environment) {
      if (entry.size() > wanted.size() && entry.starts_with(wanted) && entry[wanted.size()] == '=') {
        std::string value = entry.substr(wanted.size() + 1);
        if (!value.empty()) return value;
      }
    }
  }
  return std::nullopt;
}

// "host:port", "http://host:port" or "socks5://host:port"; the kind of server goes into `socks`.
ProxyServerSetting environmentServer(const std::string& value, bool& socks) {
  const std::string withScheme = value.find("://") == std::string::npos ? "http://" + value : value;
  const auto parsed = boost::urls::parse_uri(withScheme);
  if (!parsed) return {value, 0};
  const std::string scheme = asciiLowercase(parsed->scheme());
  socks = scheme.starts_with("socks");
  int port = scheme == "https" ? 443 : socks ? 1080 : 80;
  if (parsed->has_port()) port = parsed->port_number();
  return {std::string(parsed->host_address()), port};
}

SystemProxySettings environmentSettings(const std::vector<std::string>& environment) {
  SystemProxySettings settings;
  bool socks = false;
  if (const auto http = environmentValue(environment, "http_proxy")) {
    settings.http = environmentServer(*http, socks);
    if (socks) std::swap(settings.http, settings.socks);
  }
  if (const auto https = environmentValue(environment, "https_proxy")) {
    settings.https = environmentServer(*https, socks);
    if (socks) std::swap(settings.https, settings.socks);
  }
  if (const auto all = environmentValue(environment, "all_proxy"); all && settings.socks.host.empty()) {
    ProxyServerSetting server = environmentServer(*all, socks);
    (socks ? settings.socks : settings.http.host.empty() ? settings.http : settings.https) = server;
  }
  if (const auto noProxy = environmentValue(environment, "no_proxy")) {
    std::string_view rest = *noProxy;
    while (!rest.empty()) {
      const auto comma = rest.find(',');
      std::string entry(rest.substr(0, comma));
      std::erase_if(entry, [](char c) { return c == ' ' || c == '\t'; });
      if (!entry.empty()) settings.ignoreHosts.push_back(entry);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
  }
  const bool any = !settings.http.host.empty() || !settings.https.host.empty() || !settings.socks.host.empty();
  settings.mode = any ? SystemProxySettings::Mode::manual : SystemProxySettings::Mode::none;
  return settings;
}

bool inIPv4Network(const std::string& host, std::string_view network) {
  const auto slash = network.find('/');
  in_addr address{};
  in_addr base{};
  if (inet_pton(AF_INET, host.c_str(), &address) != 1) return false;
  if (inet_pton(AF_INET, std::string(network.substr(0, slash)).c_str(), &base) != 1) return false;
  int bits = 32;
  if (slash != std::string_view::npos) {
    const std::string_view digits = network.substr(slash + 1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), bits);
    if (error != std::errc() || end != digits.data() + digits.size() || bits < 0 || bits > 32) return false;
  }
  const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
  return (ntohl(address.s_addr) & mask) == (ntohl(base.s_addr) & mask);
}

foundation::Json routeObject(std::string_view scheme, const ProxyServerSetting& server) {
  if (!isPlainProxyHost(server.host) || server.port < 1 || server.port > 65535) {
    return foundation::JsonObject{{"error", "System proxy route is unsupported or invalid"}};
  }
  return foundation::JsonObject{{"scheme", std::string(scheme)}, {"host", server.host}, {"port", server.port}};
}

std::string fileText(const char* path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

std::optional<SystemProxySettings> readDesktopProxySettings() {
  auto* gnome = GnomeProxySettings::installed();
  if (gnome == nullptr) return std::nullopt;
  return gnome->read();
}

SystemProxySettings readSystemProxySettings(const std::vector<std::string>& environment) {
  if (auto desktop = readDesktopProxySettings()) return *desktop;
  return environmentSettings(environment);
}

// "localhost", "*.example.com", ".example.com", "10.0.0.0/8", or a host exactly.
bool isIgnoredProxyHost(const std::vector<std::string>& ignoreHosts, const std::string& host) {
  for (const std::string& raw : ignoreHosts) {
    std::string entry = asciiLowercase(raw);
    if (entry == "*" || entry == host) return true;
    if (entry.starts_with("*.")) entry.erase(0, 1);
    if (entry.starts_with('.') && (host.ends_with(entry) || host == entry.substr(1))) return true;
    if (entry.find('/') != std::string::npos && inIPv4Network(host, entry)) return true;
  }
  return false;
}

// A host a proxy URL carries as it is: UTF-8 without control characters, spaces or URL delimiters (an
// IPv6 address comes without its brackets).
bool isPlainProxyHost(std::string_view host) {
  return !host.empty() && foundation::text::isValidUTF8(host) && std::ranges::none_of(host, [](char character) {
    const auto byte = static_cast<unsigned char>(character);
    return byte <= 0x20 || byte == 0x7f || std::string_view("/?#@[]\\").find(character) != std::string_view::npos;
  });
}

namespace {

// Interfaces, addresses and routes read whole (when change notifications cannot be had).
std::string networkStateText() {
  std::string state;
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) == 0) {
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
      state += entry->ifa_name;
      state += ' ' + std::to_string(entry->ifa_flags & (IFF_UP | IFF_RUNNING));
      char text[INET6_ADDRSTRLEN] = {};
      if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof text);
      } else if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr)->sin6_addr, text, sizeof text);
      }
      state += ' ' + std::string(text) + '\n';
    }
    freeifaddrs(interfaces);
  }
  return state + fileText("/proc/net/route");
}

// The kernel's notifications of link, address and route changes, counted: reading the whole state for
// every request would cost more than the request's own hand-over.
class NetworkChanges {
 public:
  NetworkChanges() {
    socket_ = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (socket_ < 0) return;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    if (bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      close(socket_);
      socket_ = -1;
    }
  }

  // The count of changes seen so far; none when notifications cannot be had.
  std::optional<std::uint64_t> count() {
    if (socket_ < 0) return std::nullopt;
    const std::lock_guard lock(mutex_);
    char buffer[8192];
    for (;;) {
      const ssize_t received = recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (received > 0 || (received < 0 && errno == ENOBUFS)) {
        ++changes_;  // a lost notification counts as a change too
        continue;
      }
      break;
    }
    return changes_;
  }

 private:
  int socket_ = -1;
  std::mutex mutex_;
  std::uint64_t changes_ = 0;
};

// The name servers' file, by identity, size and time of change.
std::string resolverConfigurationStamp() {
  struct stat status {};
  if (stat("/etc/resolv.conf", &status) != 0) return "no resolv.conf";
  return std::to_string(status.st_ino) + ' ' + std::to_string(status.st_size) + ' ' +
         std::to_string(status.st_mtim.tv_sec) + '.' + std::to_string(status.st_mtim.tv_nsec);
}

}  // namespace

std::string networkStateSnapshot() {
  static NetworkChanges changes;
  const auto count = changes.count();
  const std::string interfaces = count ? "network changes " + std::to_string(*count) : networkStateText();
  return interfaces + '\n' + resolverConfigurationStamp();
}

std::uint64_t ProxyGenerationCounter::observe(const SystemProxySettings& settings,
                                              const std::optional<std::string>& networkState) {
  const std::lock_guard lock(mutex_);
  if (!networkState || !networkState_ || settings_ != settings || *networkState_ != *networkState) {
    ++generation_;
    settings_ = settings;
    networkState_ = networkState;
  }
  return generation_;
}

std::string proxyResultText(const SystemProxySettings& settings, std::uint64_t generation, std::string_view url) {
  foundation::JsonObject result{{"generation", generation}};
  const auto parsed = boost::urls::parse_uri(url);
  if (!parsed) {
    result["routes"] = foundation::JsonArray{};
    result["error"] = "System proxy settings unavailable";
    return *foundation::writeJson(result);
  }
  const std::string host = asciiLowercase(parsed->host_address());
  foundation::JsonArray routes;
  if (settings.mode == SystemProxySettings::Mode::automatic && !settings.autoconfigURL.empty()) {
    result["pacURL"] = settings.autoconfigURL;
    return *foundation::writeJson(result);
  }
  if (settings.mode == SystemProxySettings::Mode::manual && !isIgnoredProxyHost(settings.ignoreHosts, host)) {
    const bool secure = asciiLowercase(parsed->scheme()) == "https";
    const ProxyServerSetting& server = secure ? settings.https : settings.http;
    if (!server.host.empty()) routes.push_back(routeObject("http", server));
    if (!settings.socks.host.empty()) routes.push_back(routeObject("socks5", settings.socks));
  }
  if (routes.empty()) routes.push_back(foundation::JsonObject{{"direct", true}});
  result["routes"] = std::move(routes);
  return *foundation::writeJson(result);
}

std::optional<std::string> resolveProxy(std::string_view url) {
  static ProxyGenerationCounter counter;
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) environment.emplace_back(*entry);
  const SystemProxySettings settings = readSystemProxySettings(environment);
  const std::uint64_t generation = counter.observe(settings, networkStateSnapshot());
  return proxyResultText(settings, generation, url);
}

}  // namespace platform::proxy
