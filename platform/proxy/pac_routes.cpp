#include "platform/proxy/pac_routes.hpp"

#include <arpa/inet.h>
#include <unicode/uidna.h>

#include <algorithm>
#include <charconv>
#include <optional>

namespace platform::proxy {
namespace {

constexpr std::string_view kPacBlanks = " \t\r\n";

std::string_view trimmedPacBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(kPacBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kPacBlanks) - first + 1);
}

std::string upperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return upper;
}

std::string lowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lower;
}

// UTS #46 lookup: non-transitional, STD3 rules, hyphen and joiner checks.
std::optional<std::string> asciiHostName(const std::string& name) {
  UErrorCode status = U_ZERO_ERROR;
  UIDNA* idna = uidna_openUTS46(UIDNA_USE_STD3_RULES | UIDNA_CHECK_CONTEXTJ |
                                    UIDNA_NONTRANSITIONAL_TO_ASCII,
                                &status);
  if (U_FAILURE(status)) return std::nullopt;
  std::string ascii(name.size() * 4 + 64, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  const int32_t length = uidna_nameToASCII_UTF8(idna, name.data(), static_cast<int32_t>(name.size()), ascii.data(),
                                                static_cast<int32_t>(ascii.size()), &info, &status);
  uidna_close(idna);
  if (U_FAILURE(status) || info.errors != 0 || length <= 0) return std::nullopt;
  ascii.resize(static_cast<std::size_t>(length));
  return ascii;
}

struct PacKeyword {
  std::string_view keyword;
  std::string_view scheme;
  std::uint16_t defaultPort;
};
constexpr PacKeyword kPacKeywords[] = {{"PROXY", "http", 80},      {"HTTPS", "https", 443},
                                       {"SOCKS", "socks4", 1080},  {"SOCKS4", "socks4", 1080},
                                       {"SOCKS5", "socks5", 1080}};

std::optional<PacRoute> pacProxyRoute(const PacKeyword& keyword, std::string_view argument) {
  if (argument.empty() || argument.back() == ':' ||
      argument.find_first_of("/@?#\\ \t\r\n") != std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view host;
  std::string_view portText;
  if (argument.front() == '[') {
    const auto close = argument.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = argument.substr(1, close - 1);
    const std::string_view rest = argument.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      portText = rest.substr(1);
    }
    in6_addr address{};
    if (inet_pton(AF_INET6, std::string(host).c_str(), &address) != 1) return std::nullopt;
  } else {
    const auto colon = argument.find(':');
    host = argument.substr(0, colon);
    if (colon != std::string_view::npos) portText = argument.substr(colon + 1);
    // An IPv6 address must come in brackets.
    if (portText.find(':') != std::string_view::npos) return std::nullopt;
  }
  if (host.empty()) return std::nullopt;
  std::string name = lowerAscii(host);
  if (name.find(':') == std::string::npos) {
    auto ascii = asciiHostName(name);
    if (!ascii) return std::nullopt;
    name = std::move(*ascii);
  }
  std::uint16_t port = keyword.defaultPort;
  if (!portText.empty()) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
    if (error != std::errc() || end != portText.data() + portText.size() || value > 65535) return std::nullopt;
    port = static_cast<std::uint16_t>(value);
  }
  return PacRoute{false, std::string(keyword.scheme), std::move(name), port};
}

}  // namespace

std::string PacRoute::url() const {
  if (direct) return "DIRECT";
  const bool bracketed = host.find(':') != std::string::npos;
  return scheme + "://" + (bracketed ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::expected<std::vector<PacRoute>, std::string> parsePACRoutes(std::string_view answer) {
  std::vector<PacRoute> routes;
  for (;;) {
    const auto semicolon = answer.find(';');
    const std::string_view entry = trimmedPacBlanks(answer.substr(0, semicolon));
    answer = semicolon == std::string_view::npos ? std::string_view() : answer.substr(semicolon + 1);
    const auto blank = entry.find_first_of(kPacBlanks);
    const std::string keyword = upperAscii(entry.substr(0, blank));
    const std::string_view argument =
        blank == std::string_view::npos ? std::string_view() : trimmedPacBlanks(entry.substr(blank));
    if (keyword == "DIRECT" && argument.empty()) {
      routes.push_back(PacRoute{.direct = true});
    } else if (const auto* known = std::ranges::find(kPacKeywords, keyword, &PacKeyword::keyword);
               known != std::end(kPacKeywords)) {
      if (auto route = pacProxyRoute(*known, argument)) routes.push_back(std::move(*route));
    }
    if (semicolon == std::string_view::npos) break;
  }
  if (routes.empty()) return std::unexpected(std::string("PAC returned no supported proxy candidates"));
  return routes;
}

}  // namespace platform::proxy
