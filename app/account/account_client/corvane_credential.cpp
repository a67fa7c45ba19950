#include "app/account/account_client/corvane_credential.hpp"

#include "app/shared_values/account/corvane_callback_token_shape.hpp"

namespace wayfern {
namespace {

using Field = CorvaneCredentialTokenField;
using Failure = CorvaneCredentialValidationFailure;

constexpr std::string_view kAccessTokenKey = "accessToken";
constexpr std::string_view kExpiresAtKey = "expiresAtUnixSeconds";
constexpr std::string_view kRefreshTokenKey = "refreshToken";
constexpr std::string_view kRefreshExpiresAtKey = "refreshExpiresAtUnixSeconds";

std::expected<void, Failure> checkToken(std::string_view token, Field field) {
  if (token.size() < kCallbackTokenMinimumBytes || token.size() > kCallbackTokenMaximumBytes) {
    return std::unexpected(Failure::tokenLengthInvalid(field));
  }
  // A stored token obeys the rule a token arriving by callback does; within the length bounds only
  // its characters can break it.
  if (!isAcceptableCallbackToken(token)) return std::unexpected(Failure::tokenCharactersInvalid(field));
  return {};
}

}  // namespace

std::expected<void, CorvaneCredentialValidationFailure> CorvaneCredential::validate() const {
  if (auto checked = checkToken(accessToken, Field::accessToken); !checked) return checked;
  if (refreshToken) {
    if (auto checked = checkToken(*refreshToken, Field::refreshToken); !checked) return checked;
  }
  if (expiresAtUnixSeconds && *expiresAtUnixSeconds <= 0) {
    return std::unexpected(Failure::expirationInvalid(Field::accessToken));
  }
  if (refreshExpiresAtUnixSeconds && *refreshExpiresAtUnixSeconds <= 0) {
    return std::unexpected(Failure::expirationInvalid(Field::refreshToken));
  }
  if (refreshToken.has_value() != refreshExpiresAtUnixSeconds.has_value()) {
    return std::unexpected(Failure::refreshFieldsIncomplete());
  }
  return {};
}

foundation::Json toJSON(const CorvaneCredential& credential) {
  return foundation::JsonObjectWriter()
      .set(std::string(kAccessTokenKey), credential.accessToken)
      .setIfPresent(std::string(kExpiresAtKey), credential.expiresAtUnixSeconds)
      .setIfPresent(std::string(kRefreshTokenKey), credential.refreshToken)
      .setIfPresent(std::string(kRefreshExpiresAtKey), credential.refreshExpiresAtUnixSeconds)
      .done();
}

foundation::Decoded<CorvaneCredential> fromJSON(const foundation::Json& json, foundation::JsonTag<CorvaneCredential>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(accessToken, reader.required<std::string>(kAccessTokenKey));
  FOUNDATION_TRY(expiresAt, reader.optional<std::int64_t>(kExpiresAtKey));
  FOUNDATION_TRY(refreshToken, reader.optional<std::string>(kRefreshTokenKey));
  FOUNDATION_TRY(refreshExpiresAt, reader.optional<std::int64_t>(kRefreshExpiresAtKey));
  return CorvaneCredential{std::move(accessToken), expiresAt, std::move(refreshToken), refreshExpiresAt};
}

}  // namespace wayfern
