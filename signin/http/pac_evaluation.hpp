#pragma once
// PAC entries of the system settings run in the relay's PAC engine: a script as given, or a file fetched
// from its URL (http, https without any proxy, or a local file), all within the time limit.
#include "signin/http/system_proxy.hpp"

namespace vaded_http_client {

class RelayPacEvaluator final : public PacEvaluator {
 public:
  std::optional<std::vector<SystemProxyEntry>> evaluate(const SystemProxyEntry& pac_entry, const std::string& target_url,
                                                        std::chrono::milliseconds time_limit) override;
};

// The URL as the script sees it: no user information or fragment; for https only scheme, host and port.
std::string pac_target_url(const std::string& url);

}  // namespace vaded_http_client
