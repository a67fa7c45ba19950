#include "platform/proxy/system_proxy_routes.hpp"

#include <arpa/inet.h>

#include <boost/url/parse.hpp>

#include <variant>

#include "foundation/json/json_text.hpp"

namespace platform::proxy {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Member names match without regard to case.
const foundation::Json* member(const foundation::JsonObject& object, std::string_view name) {
  for (const auto& [key, value] : object) {
    if (equalsIgnoringCase(key, name)) return &value;
  }
  return nullptr;
}

const std::string* textMember(const foundation::JsonObject& object, std::string_view name) {
  const auto* value = member(object, name);
  return value != nullptr ? value->ifString() : nullptr;
}

std::optional<std::int64_t> integerMember(const foundation::JsonObject& object, std::string_view name) {
  const auto* value = member(object, name);
  if (value == nullptr) return std::nullopt;
  if (const auto* integer = value->ifInteger()) return *integer;
  return std::nullopt;
}

std::optional<ProxyRoute> routeOf(const foundation::Json& value) {
  const auto* object = value.ifObject();
  if (object == nullptr) return std::nullopt;
  if (const auto* failure = textMember(*object, "error"); failure != nullptr && !failure->empty()) {
    return ProxyRoute::unusable(*failure);
  }
  if (const auto* direct = member(*object, "direct"); direct != nullptr && direct->ifBool() && *direct->ifBool()) {
    return ProxyRoute::direct();
  }
  const auto* scheme = textMember(*object, "scheme");
  const auto* host = textMember(*object, "host");
  const auto port = integerMember(*object, "port");
  if (scheme == nullptr || host == nullptr || !port) return std::nullopt;
  const std::string bracketed = host->find(':') != std::string::npos ? "[" + *host + "]" : *host;
  return ProxyRoute::through(*scheme + "://" + bracketed + ":" + std::to_string(*port));
}

bool isLoopbackHost(std::string_view host) {
  if (host == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, std::string(host).c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return inet_pton(AF_INET6, std::string(host).c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

}  // namespace

namespace {

// The system names a script that decides.
struct ScriptDecides {
  std::string scriptURL;
  std::optional<std::string> script;
  std::uint64_t generation = 0;
};

std::expected<std::variant<ProxyResolution, ScriptDecides>, std::string> decodeProxyText(
    const std::optional<std::string>& text) {
  if (!text) return std::unexpected(std::string("system proxy resolution failed"));
  const auto document = foundation::readJson(*text);
  const auto* object = document ? document->ifObject() : nullptr;
  const auto* generationValue = object != nullptr ? member(*object, "generation") : nullptr;
  std::uint64_t generation = 0;
  if (generationValue != nullptr && generationValue->ifInteger() && *generationValue->ifInteger() >= 0) {
    generation = static_cast<std::uint64_t>(*generationValue->ifInteger());
  } else if (generationValue != nullptr && generationValue->ifUnsignedInteger()) {
    generation = *generationValue->ifUnsignedInteger();
  } else {
    return std::unexpected(std::string("invalid system proxy result"));
  }
  const auto* routesValue = member(*object, "routes");
  if (routesValue != nullptr && routesValue->ifArray() == nullptr) return std::unexpected(std::string("invalid system proxy result"));
  if (const auto* failure = textMember(*object, "error"); failure != nullptr && !failure->empty()) {
    return std::unexpected(*failure);
  }
  const auto* scriptURL = textMember(*object, "pacURL");
  const auto* script = textMember(*object, "pacScript");
  if ((scriptURL != nullptr && !scriptURL->empty()) || script != nullptr) {
    return ScriptDecides{scriptURL != nullptr ? *scriptURL : "",
                         script != nullptr ? std::optional<std::string>(*script) : std::nullopt, generation};
  }
  if (routesValue == nullptr || routesValue->ifArray()->empty()) {
    return std::unexpected(std::string("empty system proxy result"));
  }
  ProxyResolution resolution{{}, generation, {}};
  for (const auto& value : *routesValue->ifArray()) {
    auto route = routeOf(value);
    if (!route) return std::unexpected(std::string("invalid system proxy result"));
    resolution.routes.push_back(std::move(*route));
  }
  return resolution;
}

}  // namespace

std::expected<ProxyResolution, std::string> resolutionOfProxyText(const std::optional<std::string>& text,
                                                                   ResolutionDeadline deadline,
                                                                   std::string_view targetURL, PacResolver& pac) {
  auto decoded = decodeProxyText(text);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  if (auto* resolution = std::get_if<ProxyResolution>(&*decoded)) return std::move(*resolution);
  const auto& decides = std::get<ScriptDecides>(*decoded);
  return pac.resolve(deadline, targetURL, decides.scriptURL,
                     decides.script ? std::optional<std::string_view>(*decides.script) : std::nullopt, decides.generation);
}

std::optional<std::expected<ProxyResolution, std::string>> SystemProxyRoutes::resolveWithoutScript(std::string_view url) {
  const auto parsed = boost::urls::parse_uri(url);
  if (parsed && isLoopbackHost(parsed->host_address())) return ProxyResolution{{ProxyRoute::direct()}, 0, {}};
  auto decoded = decodeProxyText(query_(url));
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  if (auto* resolution = std::get_if<ProxyResolution>(&*decoded)) return std::move(*resolution);
  return std::nullopt;
}

std::expected<ProxyResolution, std::string> SystemProxyRoutes::resolve(std::string_view url,
                                                                        ResolutionDeadline requestDeadline) {
  if (std::chrono::steady_clock::now() >= requestDeadline) return std::unexpected(std::string(kPacDeadlineExceeded));
  const auto parsed = boost::urls::parse_uri(url);
  if (parsed && isLoopbackHost(parsed->host_address())) return ProxyResolution{{ProxyRoute::direct()}, 0, {}};
  const auto deadline = std::min(requestDeadline, std::chrono::steady_clock::now() + kProxyResolutionBudget);
  auto resolution = resolutionOfProxyText(query_(url), deadline, url, pac_);
  if (std::chrono::steady_clock::now() >= requestDeadline) return std::unexpected(std::string(kPacDeadlineExceeded));
  return resolution;
}

}  // namespace platform::proxy
