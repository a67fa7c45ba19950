#include "signin/http/pac_evaluation.hpp"

#include <boost/url/parse.hpp>

#include "foundation/files/bounded_file_read.hpp"
#include "platform/proxy/pac_engine.hpp"
#include "platform/proxy/pac_routes.hpp"
#include "signin/http/route_aware_redirect.hpp"
#include "signin/http/transport_client.hpp"

namespace vaded_http_client {
namespace {

std::optional<std::string> fetch_pac_script(const std::string& location, std::chrono::milliseconds time_limit) {
  const auto parsed = boost::urls::parse_uri(location);
  if (!parsed) return std::nullopt;
  if (parsed->scheme_id() == boost::urls::scheme::file) {
    if (!parsed->encoded_host().empty() && parsed->encoded_host() != "localhost") return std::nullopt;
    auto contents = foundation::readRegularFile(std::string(parsed->path()), platform::proxy::kPacScriptLimit);
    if (!contents) return std::nullopt;
    return std::move(contents->bytes);
  }
  // The script is fetched directly: the proxy it names cannot carry its own download.
  TransportSettings settings;
  settings.proxy_mode = TransportSettings::ProxyMode::none;
  const auto client = TransportClient::build(std::move(settings));
  if (!client) return std::nullopt;
  auto response = (*client)->send(HttpRequest{"GET", location, {}, {}, time_limit});
  if (!response || response->status != 200 || response->body.size() > platform::proxy::kPacScriptLimit) return std::nullopt;
  return std::move(response->body);
}

SystemProxyEntry entry_of_pac_route(const platform::proxy::PacRoute& route) {
  using Type = SystemProxyEntry::Type;
  if (route.direct) return {Type::None};
  const Type type = route.scheme == "http" ? Type::Http : route.scheme == "https" ? Type::Https : Type::Socks;
  return {type, route.host, static_cast<std::int32_t>(route.port)};
}

}  // namespace

std::string pac_target_url(const std::string& url) {
  const auto parsed = boost::urls::parse_uri(url);
  if (!parsed) return url;
  return url_without_credentials(*parsed, parsed->scheme_id() == boost::urls::scheme::https);
}

std::optional<std::vector<SystemProxyEntry>> RelayPacEvaluator::evaluate(const SystemProxyEntry& pac_entry,
                                                                         const std::string& target_url,
                                                                         std::chrono::milliseconds time_limit) {
  const auto deadline = std::chrono::steady_clock::now() + time_limit;
  std::optional<std::string> script = pac_entry.type == SystemProxyEntry::Type::AutoConfigurationJavaScript
                                          ? std::optional(pac_entry.pac_script)
                                          : fetch_pac_script(pac_entry.pac_location, time_limit);
  if (!script) return std::nullopt;
  auto engine = platform::proxy::PacEngine::compile(*script, deadline);
  if (!engine) return std::nullopt;
  const auto parsed = boost::urls::parse_uri(target_url);
  const std::string host = parsed ? std::string(parsed->host_name()) : std::string();
  const auto answer = (*engine)->findProxyForURL(pac_target_url(target_url), host, deadline);
  if (!answer) return std::nullopt;
  const auto routes = platform::proxy::parsePACRoutes(*answer);
  if (!routes) return std::nullopt;
  std::vector<SystemProxyEntry> entries;
  for (const auto& route : *routes) entries.push_back(entry_of_pac_route(route));
  return entries;
}

}  // namespace vaded_http_client
