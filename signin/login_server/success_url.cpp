#include "signin/login_server/success_url.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include <cstdio>
#include <vector>

#include "foundation/json/json_text.hpp"
#include "foundation/text/base64.hpp"
#include "foundation/text/form_urlencoded.hpp"
#include "signin/oauth/service_endpoints.hpp"

namespace vaded_login::success_page {
namespace {

std::string stringClaim(const std::optional<foundation::JsonObject>& claims, std::string_view name) {
  if (!claims) return {};
  const std::string* text = foundation::findString(*claims, name);
  return text ? *text : std::string();
}

std::optional<bool> booleanClaim(const std::optional<foundation::JsonObject>& claims, std::string_view name) {
  if (!claims) return std::nullopt;
  const foundation::Json* value = foundation::findMember(*claims, name);
  if (!value || !value->ifBool()) return std::nullopt;
  return *value->ifBool();
}

std::string hostedURL(const server::HostedLoginRedirect& hosted) {
  const auto parsed = boost::urls::parse_uri(hosted.url);
  const std::string query = foundation::text::formUrlencodePairs(
      {{"source", "login"}, {"app_brand", hosted.vodidud_app_brand ? "vodidud" : "vaded"}});
  if (!parsed) return hosted.url;
  boost::urls::url url(*parsed);
  url.set_encoded_query(query);
  return std::string(url.buffer());
}

}  // namespace

std::optional<foundation::JsonObject> jwt_auth_claims(std::string_view token) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0; parts.size() < 3;) {
    const std::size_t dot = token.find('.', start);
    parts.push_back(token.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (parts.size() < 3 || parts[0].empty() || parts[1].empty() || parts[2].empty()) {
    std::fputs("Invalid JWT format while extracting claims\n", stderr);
    return std::nullopt;
  }
  const auto payload = parts[1].find('=') == std::string_view::npos ? foundation::base64URLDecode(parts[1]) : std::nullopt;
  if (!payload) {
    std::fputs("Failed to base64url-decode JWT payload: invalid base64url text\n", stderr);
    return std::nullopt;
  }
  const auto json = foundation::readJson(*payload, {.maximumDepth = 64, .duplicateMembers = foundation::DuplicateMemberPolicy::keepLast});
  if (!json) {
    std::fprintf(stderr, "Failed to parse JWT JSON payload: %s\n", std::string(foundation::describe(json.error())).c_str());
    return std::nullopt;
  }
  const foundation::Json* claims = json->find(auth_claims_key());
  if (!claims || !claims->ifObject()) {
    std::fprintf(stderr, "JWT payload missing expected '%s' object\n", std::string(auth_claims_key()).c_str());
    return std::nullopt;
  }
  return *claims->ifObject();
}

SuccessURL compose_success_url(std::uint16_t actual_port, std::string_view issuer, std::string_view state,
                               std::string_view id_token, std::string_view access_token,
                               bool vaded_streamlined_login,
                               const std::optional<server::HostedLoginRedirect>& hosted_login_redirect) {
  const auto idClaims = jwt_auth_claims(id_token);
  const std::string orgId = stringClaim(idClaims, "organization_id");
  const std::string projectId = stringClaim(idClaims, "project_id");
  const bool needsSetup =
      booleanClaim(idClaims, "completed_platform_onboarding") != std::optional<bool>(true) &&
      booleanClaim(idClaims, "is_org_owner") == std::optional<bool>(true);

  if (!needsSetup && hosted_login_redirect) return {true, hostedURL(*hosted_login_redirect)};

  const std::string planType = stringClaim(jwt_auth_claims(access_token), "vodidud_plan_type");
  const std::string_view platformURL = issuer == default_issuer() ? platform_origin() : alternative_platform_origin();
  std::vector<foundation::text::FormPair> pairs = {{"state", std::string(state)},
                                        {"needs_setup", needsSetup ? "true" : "false"},
                                        {"org_id", orgId},
                                        {"project_id", projectId},
                                        {"plan_type", planType},
                                        {"platform_url", std::string(platformURL)}};
  if (vaded_streamlined_login) pairs.emplace_back("vaded_streamlined_login", "true");
  std::string query;
  for (const auto& [name, value] : pairs) {
    if (!query.empty()) query += '&';
    query += name + "=" + foundation::text::percentEncodeUnreserved(value);
  }
  return {false, "http://localhost:" + std::to_string(actual_port) + "/success?" + query};
}

}  // namespace vaded_login::success_page
