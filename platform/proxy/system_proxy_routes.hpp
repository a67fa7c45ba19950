#pragma once
// The route source of the relay's upstream requests: the system's answer for the request's URL, read
// from its result text, with the proxy auto-configuration script deciding when the system names one.
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/proxy/pac_resolver.hpp"
#include "platform/proxy/proxy_route.hpp"

namespace platform::proxy {

inline constexpr std::chrono::seconds kProxyResolutionBudget{10};

// The system's result text for a URL; none when no text could be built.
using SystemProxyQuery = std::function<std::optional<std::string>(std::string_view url)>;

// The resolution a result text describes (the script resolver asked when a script decides).
std::expected<ProxyResolution, std::string> resolutionOfProxyText(const std::optional<std::string>& text,
                                                                   ResolutionDeadline deadline,
                                                                   std::string_view targetURL, PacResolver& pac);

class SystemProxyRoutes {
 public:
  SystemProxyRoutes(SystemProxyQuery query, PacResolver& pac) : query_(std::move(query)), pac_(pac) {}

  // "localhost" and loopback addresses go directly without a question; everything else within 10
  // seconds or the request's own deadline, whichever is sooner.
  std::expected<ProxyResolution, std::string> resolve(std::string_view url, ResolutionDeadline requestDeadline);
  // The same answer when it needs no script (nothing that waits on the network); none otherwise.
  std::optional<std::expected<ProxyResolution, std::string>> resolveWithoutScript(std::string_view url);

 private:
  SystemProxyQuery query_;
  PacResolver& pac_;
};

}  // namespace platform::proxy
