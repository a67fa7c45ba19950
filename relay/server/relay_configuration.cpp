#include "relay/server/relay_configuration.hpp"

#include <boost/url/parse.hpp>

#include <cctype>

namespace relay {
namespace {

bool isServiceNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
}

}  // namespace

std::expected<RelayUpstreams, std::string> validateRelayConfiguration(const RelayConfiguration& configuration) {
  const std::string invalid = "invalid relay configuration";
  const auto base = boost::urls::parse_absolute_uri(configuration.upstreamBaseURL);
  if (!base || base->encoded_host().empty() || base->has_userinfo() || base->has_query() || base->has_fragment()) {
    return std::unexpected(invalid);
  }
  std::string path(base->encoded_path());
  if (path.ends_with('/')) path.pop_back();
  if (path != "/llm/v1") return std::unexpected(invalid);
  const std::string& name = configuration.serviceName;
  if (name.empty()) return std::unexpected(invalid);
  for (const char c : name) {
    if (!isServiceNameCharacter(c)) return std::unexpected(invalid);
  }
  if (configuration.control == nullptr || configuration.clock == nullptr) return std::unexpected(invalid);
  return RelayUpstreams{std::string(base->scheme()) + "://" + std::string(base->encoded_host_and_port()) + path + "/responses",
                        configuration.vodiDUDResponsesURL};
}

}  // namespace relay
