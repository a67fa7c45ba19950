#pragma once
// The routes of a PAC answer ("PROXY host:port; SOCKS5 host; DIRECT"), in order.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace platform::proxy {

struct PacRoute {
  bool direct = false;
  std::string scheme = {};  // "http", "https", "socks4", "socks5"; empty for DIRECT
  std::string host = {};    // lower case, ASCII form; an IPv6 address without brackets
  std::uint16_t port = 0;

  // "scheme://host:port" (an IPv6 host in brackets); "DIRECT" for a direct route.
  std::string url() const;
  friend bool operator==(const PacRoute&, const PacRoute&) = default;
};

// Entries with other keywords or unusable arguments are skipped; with none left, the failure is
// "PAC returned no supported proxy candidates".
std::expected<std::vector<PacRoute>, std::string> parsePACRoutes(std::string_view answer);

}  // namespace platform::proxy
