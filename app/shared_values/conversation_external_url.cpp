#include "app/shared_values/conversation_external_url.hpp"

#include <array>

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

constexpr std::array<std::string_view, 2> kTrustedVadedAppsDomains{CT_VADED_APPS_PRODUCTION_DOMAIN,
                                                                   CT_VADED_APPS_STAGING_DOMAIN};

bool isTrustedVadedAppsHost(std::string_view host) {
  for (const auto domain : kTrustedVadedAppsDomains) {
    if (host == domain) return true;
    if (host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

}  // namespace

std::expected<std::string, ConversationExternalURLOpenFailure> validateConversationExternalURL(
    const ConversationExternalURLRequest& request) {
  using enum ConversationExternalURLOpenFailure;
  const auto parsed = boost::urls::parse_uri_reference(request.url);
  if (!parsed) return std::unexpected(invalidURL);
  const boost::urls::url url(*parsed);
  if (!url.has_scheme() || foundation::text::lowercased(url.scheme()) != "https") {
    return std::unexpected(unsupportedScheme);
  }
  const auto host = foundation::text::lowercased(url.host());
  if (!url.has_authority() || host.empty()) return std::unexpected(missingHost);
  if (url.has_userinfo()) return std::unexpected(embeddedCredentials);
  if (const auto* elicitation = std::get_if<ConversationExternalURLSource::McpElicitation>(&request.source.value);
      elicitation && elicitation->serverName == kVadedAppsServerName && !isTrustedVadedAppsHost(host)) {
    return std::unexpected(untrustedVadedAppsHost);
  }
  return std::string(url.buffer());
}

}  // namespace wayfern
