#pragma once
// The system proxy settings on this platform: GNOME's, read through GSettings (the same settings the
// relay follows). Without their schema there is no system answer, and the proxy environment variables
// decide.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/proxy/system_proxy_settings.hpp"
#include "signin/http/system_proxy.hpp"

namespace vaded_http_client {

// The entries the settings give for a URL: none for the mode "none" or a host the settings leave out;
// the script's address in the mode "auto" (no answer without one: nothing here discovers a script); in
// the mode "manual" the server of the URL's scheme (https or http) and then the SOCKS server.
std::optional<std::vector<SystemProxyEntry>> proxy_entries_for_url(const platform::proxy::SystemProxySettings& settings,
                                                                   const std::string& url);

class DesktopProxySettings final : public SystemProxySettingsSource {
 public:
  using Reader = std::function<std::optional<platform::proxy::SystemProxySettings>()>;
  explicit DesktopProxySettings(Reader read = platform::proxy::readDesktopProxySettings) : read_(std::move(read)) {}

  std::optional<std::vector<SystemProxyEntry>> proxies_for_url(const std::string& url) override;

 private:
  Reader read_;
};

}  // namespace vaded_http_client
