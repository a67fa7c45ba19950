#include "relay/routing/hop_by_hop_headers.hpp"

#include <string_view>

namespace relay {
namespace {

constexpr std::string_view kHopByHopHeaders[] = {"Connection", "Keep-Alive", "Proxy-Connection", "TE", "Trailer",
                                                 "Transfer-Encoding", "Upgrade", "Host", "Content-Length", "Expect"};

}  // namespace

void removeHopByHopHeaders(HeaderList& headers) {
  for (const auto& connectionValue : headers.values("Connection")) {
    std::string_view rest = connectionValue;
    while (!rest.empty()) {
      const auto comma = rest.find(',');
      std::string_view token = rest.substr(0, comma);
      while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
      while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
      if (!token.empty()) headers.remove(token);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
  }
  for (const auto name : kHopByHopHeaders) headers.remove(name);
}

}  // namespace relay
