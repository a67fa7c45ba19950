#include "signin/oauth/authorization_request.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

namespace vaded_login::oauth {

std::expected<std::string, std::string> build_authorization_url(const AuthorizationRequest& request) {
  const auto parsed = boost::urls::parse_uri(request.authorization_endpoint);
  if (!parsed) return std::unexpected(parsed.error().message());
  boost::urls::url url(*parsed);

  std::vector<foundation::text::FormPair> pairs = {
      {"response_type", "code"},
      {"client_id", std::string(request.client_id)},
      {"redirect_uri", std::string(request.redirect_uri)},
      {"code_challenge", request.pkce.code_challenge},
      {"code_challenge_method", "S256"},
      {"state", std::string(request.state)},
  };
  if (request.scope) pairs.emplace_back("scope", std::string(*request.scope));
  if (request.resource) pairs.emplace_back("resource", std::string(*request.resource));
  pairs.insert(pairs.end(), request.extra_params.begin(), request.extra_params.end());

  std::string query(url.encoded_query());
  if (!query.empty()) query += '&';
  query += foundation::text::formUrlencodePairs(pairs);
  url.set_encoded_query(query);
  return std::string(url.buffer());
}

}  // namespace vaded_login::oauth
