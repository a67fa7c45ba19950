#include "signin/http/desktop_proxy_settings.hpp"

#include <boost/url/parse.hpp>

#include "signin/http/ascii_text.hpp"

namespace vaded_http_client {

std::optional<std::vector<SystemProxyEntry>> proxy_entries_for_url(const platform::proxy::SystemProxySettings& settings,
                                                                   const std::string& url) {
  using Mode = platform::proxy::SystemProxySettings::Mode;
  using Type = SystemProxyEntry::Type;
  switch (settings.mode) {
    case Mode::none:
      return std::vector<SystemProxyEntry>{};
    case Mode::automatic:
      if (settings.autoconfigURL.empty()) return std::nullopt;
      return std::vector<SystemProxyEntry>{{.type = Type::AutoConfigurationUrl, .pac_location = settings.autoconfigURL}};
    case Mode::manual:
      break;
  }
  const auto parsed = boost::urls::parse_uri(url);
  if (!parsed) return std::nullopt;
  std::vector<SystemProxyEntry> entries;
  if (platform::proxy::isIgnoredProxyHost(settings.ignoreHosts, lower_ascii(parsed->host_address()))) return entries;
  const std::string scheme = lower_ascii(parsed->scheme());
  auto add = [&entries](Type type, const platform::proxy::ProxyServerSetting& server) {
    if (server.host.empty()) return;
    // A host that no proxy URL can carry as it is makes an entry without a host, which gives no answer.
    entries.push_back({.type = type,
                       .host = platform::proxy::isPlainProxyHost(server.host) ? server.host : std::string(),
                       .port = server.port});
  };
  if (scheme == "https") add(Type::Https, settings.https);
  if (scheme == "http") add(Type::Http, settings.http);
  add(Type::Socks, settings.socks);
  return entries;
}

std::optional<std::vector<SystemProxyEntry>> DesktopProxySettings::proxies_for_url(const std::string& url) {
  const auto settings = read_();
  if (!settings) return std::nullopt;
  return proxy_entries_for_url(*settings, url);
}

}  // namespace vaded_http_client
