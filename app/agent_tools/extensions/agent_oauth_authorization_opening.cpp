#include "app/agent_tools/extensions/agent_oauth_authorization_opening.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include "foundation/text/utf8.hpp"

namespace wayfern {

std::expected<std::string, AgentOAuthAuthorizationOpenFailure> validateOAuthAuthorizationURL(
    std::string_view serverName, std::string_view authorizationURL) {
  using enum AgentOAuthAuthorizationOpenFailure;
  if (serverName.empty()) return std::unexpected(invalidURL);
  const auto parsed = boost::urls::parse_uri_reference(authorizationURL);
  if (!parsed) return std::unexpected(invalidURL);
  const boost::urls::url url(*parsed);
  if (!url.has_scheme() || foundation::text::lowercased(url.scheme()) != "https") {
    return std::unexpected(unsupportedScheme);
  }
  if (!url.has_authority() || url.host().empty()) return std::unexpected(missingHost);
  // Presence decides, not content: "https://@host" carries (empty) credentials too.
  if (url.has_userinfo()) return std::unexpected(embeddedCredentials);
  return std::string(url.buffer());
}

}  // namespace wayfern
