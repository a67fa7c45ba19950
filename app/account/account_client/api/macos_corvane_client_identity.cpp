#include "app/account/account_client/api/macos_corvane_client_identity.hpp"

#include <boost/url/parse.hpp>

#include "foundation/contract/contract_violation.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

constexpr std::size_t kMaximumClientNameBytes = 128;

// Equal to the production origin, "https", no explicit port, empty path.
bool isProductionOrigin(const std::string& url, const std::string& productionURL) {
  if (url != productionURL) return false;
  const auto parsed = boost::urls::parse_uri(url);
  return parsed && parsed->scheme() == "https" && !parsed->has_port() && parsed->encoded_path().empty();
}

// 1 to 128 UTF-8 bytes of letters, marks and digits of any script, "_" and "-".
bool isClientName(std::string_view name) {
  if (name.empty() || name.size() > kMaximumClientNameBytes || !foundation::text::isValidUTF8(name)) return false;
  for (const char32_t scalar : foundation::text::scalars(name)) {
    if (scalar != U'_' && scalar != U'-' && !foundation::text::isLetterMarkOrNumber(scalar)) return false;
  }
  return true;
}

}  // namespace

const MacOSCorvaneClientIdentity& MacOSCorvaneClientIdentity::production() {
  static const MacOSCorvaneClientIdentity identity{
      .environment = CorvaneServiceEnvironment::production,
      .webBaseURL = CT_CORVANE_WEB_BASE_URL,
      .modelServiceBaseURL = CT_MODEL_ROUTER_BASE_URL,
      .modelServiceAuthentication = CorvaneModelServiceAuthentication::jwt("corvane-talvo"),
      .nativeApplicationID = "corvane_talvo",
      .apiApplicationName = "corvane_talvo_mac",
  };
  return identity;
}

std::expected<void, MacOSCorvaneClientIdentityFailure> MacOSCorvaneClientIdentity::validate() const {
  using IdentityFailure = MacOSCorvaneClientIdentityFailure;
  if (environment != CorvaneServiceEnvironment::production) {
    foundation::contractViolation("only the production client identity is validated");
  }
  const MacOSCorvaneClientIdentity& expected = production();
  if (!isProductionOrigin(webBaseURL, expected.webBaseURL)) return std::unexpected(IdentityFailure::webBaseURLInvalid);
  if (!isProductionOrigin(modelServiceBaseURL, expected.modelServiceBaseURL)) {
    return std::unexpected(IdentityFailure::modelServiceBaseURLInvalid);
  }
  if (modelServiceAuthentication != expected.modelServiceAuthentication) {
    return std::unexpected(IdentityFailure::modelServiceAuthenticationInvalid);
  }
  if (!isClientName(nativeApplicationID)) return std::unexpected(IdentityFailure::nativeApplicationIDInvalid);
  if (!isClientName(apiApplicationName)) return std::unexpected(IdentityFailure::apiApplicationNameInvalid);
  return {};
}

}  // namespace wayfern
