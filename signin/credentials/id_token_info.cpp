#include "signin/credentials/id_token_info.hpp"

#include <fmt/format.h>

#include "signin/credentials/claim_reader.hpp"
#include "signin/oauth/service_endpoints.hpp"
#include "signin/credentials/jwt_payload.hpp"

namespace vaded_login::token_data {
namespace {

// The claims the id token reader looks at, which may not repeat; any other claim may.
const std::vector<ListedMembers>& idTokenClaims() {
  static const std::vector<ListedMembers> claims = {
      {{}, {"email", profile_claims_key(), auth_claims_key()}},
      {{profile_claims_key()}, {"email"}},
      {{auth_claims_key()},
       {"vodidud_plan_type", "vodidud_user_id", "user_id", "vodidud_account_id", "vodidud_account_is_fedramp"}}};
  return claims;
}

const ListedMembers kExpirationClaim[] = {{{}, {"exp"}}};

IdTokenInfoError jsonError(std::string text) { return IdTokenInfoError{IdTokenInfoError::Kind::Json, std::move(text)}; }

std::expected<const foundation::JsonObject*, IdTokenInfoError> payloadObject(const foundation::Json& payload) {
  const auto* object = payload.ifObject();
  if (!object) return std::unexpected(jsonError(invalid_type_text(payload, "a map")));
  return object;
}

// A string plan, known or not; other kinds match no form of the plan.
std::expected<std::optional<vaded_protocol::auth::PlanType>, IdTokenInfoError> planClaim(
    const foundation::JsonObject& claims) {
  const foundation::Json* member = foundation::findMember(claims, "vodidud_plan_type");
  if (!member || member->isNull()) return std::optional<vaded_protocol::auth::PlanType>();
  const std::string* text = member->ifString();
  if (!text) return std::unexpected(jsonError("data did not match any variant of untagged enum PlanType"));
  return std::optional(vaded_protocol::auth::plan_type_from_text(*text));
}

std::expected<void, IdTokenInfoError> readAuthClaims(const foundation::JsonObject& claims, IdTokenInfo& info) {
  auto plan = planClaim(claims);
  if (!plan) return std::unexpected(plan.error());
  auto userID = optional_string_member(claims, "vodidud_user_id");
  auto plainUserID = optional_string_member(claims, "user_id");
  auto accountID = optional_string_member(claims, "vodidud_account_id");
  for (const auto* member : {&userID, &plainUserID, &accountID}) {
    if (!*member) return std::unexpected(jsonError(member->error()));
  }
  bool fedramp = false;
  if (const foundation::Json* flag = foundation::findMember(claims, "vodidud_account_is_fedramp")) {
    const bool* value = flag->ifBool();
    if (!value) return std::unexpected(jsonError(invalid_type_text(*flag, "a boolean")));
    fedramp = *value;
  }
  info.vodidud_plan_type = std::move(*plan);
  info.vodidud_user_id = *userID ? std::move(*userID) : std::move(*plainUserID);
  info.vodidud_account_id = std::move(*accountID);
  info.vodidud_account_is_fedramp = fedramp;
  return {};
}

}  // namespace

std::string IdTokenInfoError::text() const {
  return kind == Kind::InvalidFormat ? std::string("invalid ID token format") : detail;
}

std::string IdTokenInfoError::debug_text() const {
  if (kind == Kind::InvalidFormat) return "InvalidFormat";
  return fmt::format("{}({})", foundation::caseName(kind), detail);
}

std::optional<std::string> IdTokenInfo::get_vodidud_plan_type_raw() const {
  if (!vodidud_plan_type) return std::nullopt;
  return vaded_protocol::auth::plan_type_raw(*vodidud_plan_type);
}

std::expected<IdTokenInfo, IdTokenInfoError> parse_vodidud_jwt_claims(std::string_view jwt) {
  auto payload = decode_jwt_payload(jwt, idTokenClaims());
  if (!payload) return std::unexpected(payload.error());
  auto claims = payloadObject(*payload);
  if (!claims) return std::unexpected(claims.error());

  IdTokenInfo info;
  auto email = optional_string_member(**claims, "email");
  if (!email) return std::unexpected(jsonError(email.error()));
  auto profile = optional_object_member(**claims, profile_claims_key());
  if (!profile) return std::unexpected(jsonError(profile.error()));
  if (*profile) {
    auto profileEmail = optional_string_member(**profile, "email");
    if (!profileEmail) return std::unexpected(jsonError(profileEmail.error()));
    if (!*email) email = std::move(profileEmail);
  }
  info.email = std::move(*email);
  auto auth = optional_object_member(**claims, auth_claims_key());
  if (!auth) return std::unexpected(jsonError(auth.error()));
  if (*auth) {
    if (auto read = readAuthClaims(**auth, info); !read) return std::unexpected(read.error());
  }
  info.token_text = std::string(jwt);
  return info;
}

std::expected<std::optional<UtcSeconds>, IdTokenInfoError> parse_jwt_expiration(std::string_view jwt) {
  auto payload = decode_jwt_payload(jwt, kExpirationClaim);
  if (!payload) return std::unexpected(payload.error());
  auto claims = payloadObject(*payload);
  if (!claims) return std::unexpected(claims.error());
  const foundation::Json* exp = foundation::findMember(**claims, "exp");
  if (!exp || exp->isNull()) return std::optional<UtcSeconds>();
  const std::int64_t* seconds = exp->ifInteger();
  if (!seconds) return std::unexpected(jsonError(invalid_type_text(*exp, "i64")));
  // Dates are representable within the years std::chrono names.
  using namespace std::chrono;
  const auto earliest = sys_seconds(sys_days(year::min() / January / 1));
  const auto latest = sys_seconds(sys_days(year::max() / December / 31));
  if (*seconds < earliest.time_since_epoch().count() || *seconds > latest.time_since_epoch().count()) {
    return std::optional<UtcSeconds>();
  }
  return std::optional(UtcSeconds(std::chrono::seconds(*seconds)));
}

}  // namespace vaded_login::token_data
