#include "app/account/vodidud_connection/vodidud_login_snapshot.hpp"

#include "foundation/json/json_text.hpp"

namespace wayfern {

foundation::Json toJSON(const VodiDUDLoginSnapshot& snapshot) {
  return foundation::JsonObjectWriter()
      .set("state", snapshot.state)
      .setIfPresent("accountID", snapshot.accountID)
      .setIfPresent("email", snapshot.email)
      .setIfPresent("plan", snapshot.plan)
      .setIfPresent("expiresAt", snapshot.expiresAt)
      .setIfPresent("rateLimits", snapshot.rateLimits)
      .setIfPresent("code", snapshot.code)
      .setIfPresent("authorizationURL", snapshot.authorizationURL)
      .done();
}

foundation::Decoded<VodiDUDLoginSnapshot> fromJSON(const foundation::Json& json,
                                                   foundation::JsonTag<VodiDUDLoginSnapshot>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(state, reader.required<std::string>("state"));
  FOUNDATION_TRY(accountID, reader.optional<std::string>("accountID"));
  FOUNDATION_TRY(email, reader.optional<std::string>("email"));
  FOUNDATION_TRY(plan, reader.optional<std::string>("plan"));
  FOUNDATION_TRY(expiresAt, reader.optional<double>("expiresAt"));
  FOUNDATION_TRY(rateLimits, reader.optional<std::vector<VodiDUDRateLimit>>("rateLimits"));
  FOUNDATION_TRY(code, reader.optional<std::string>("code"));
  FOUNDATION_TRY(authorizationURL, reader.optional<std::string>("authorizationURL"));
  return VodiDUDLoginSnapshot{std::move(state), std::move(accountID), std::move(email), std::move(plan),
                              expiresAt,        std::move(rateLimits), std::move(code), std::move(authorizationURL)};
}

std::optional<VodiDUDLoginSnapshot> readVodiDUDLoginSnapshot(std::string_view line) {
  const auto document = foundation::readJson(line, {.duplicateMembers = foundation::DuplicateMemberPolicy::keepLast});
  if (!document) return std::nullopt;
  auto snapshot = foundation::decodeJSON<VodiDUDLoginSnapshot>(*document);
  if (!snapshot) return std::nullopt;
  return std::move(*snapshot);
}

}  // namespace wayfern
