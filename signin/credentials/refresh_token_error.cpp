#include "signin/credentials/refresh_token_error.hpp"

#include <cstdlib>

#include "foundation/text/utf8.hpp"
#include "signin/oauth/oauth_client.hpp"
#include "signin/oauth/service_endpoints.hpp"

namespace vaded_login::auth::manager {

const std::string& RefreshTokenError::text() const {
  if (const auto* failure = permanent_failure()) return failure->message;
  return std::get<IoError>(value_).message;
}

std::string refresh_token_endpoint() {
  const char* override_url = std::getenv("VADED_REFRESH_TOKEN_URL_OVERRIDE");
  if (override_url != nullptr && foundation::text::isValidUTF8(override_url)) return override_url;
  return oauth::token_endpoint_for(default_issuer());
}

}  // namespace vaded_login::auth::manager
