#include "app/account/account_client/corvane_credential.hpp"

#include <algorithm>
#include <vector>

#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

using Field = CorvaneCredentialTokenField;
using Failure = CorvaneCredentialValidationFailure;

constexpr std::string_view kAccessTokenKey = "accessToken";
constexpr std::string_view kExpiresAtKey = "expiresAtUnixSeconds";
constexpr std::string_view kRefreshTokenKey = "refreshToken";
constexpr std::string_view kRefreshExpiresAtKey = "refreshExpiresAtUnixSeconds";

// Unicode's White_Space property: the white space and line breaks a token may not start or end with.
bool isWhiteSpaceOrLineBreak(char32_t scalar) {
  return (scalar >= 0x09 && scalar <= 0x0D) || scalar == 0x20 || scalar == 0x85 || scalar == 0xA0 ||
         scalar == 0x1680 || (scalar >= 0x2000 && scalar <= 0x200A) || scalar == 0x2028 || scalar == 0x2029 ||
         scalar == 0x202F || scalar == 0x205F || scalar == 0x3000;
}

std::expected<void, Failure> checkToken(std::string_view token, Field field) {
  if (token.size() < CorvaneCredential::kMinimumTokenBytes || token.size() > CorvaneCredential::kMaximumTokenBytes) {
    return std::unexpected(Failure::tokenLengthInvalid(field));
  }
  // Bytes that are no UTF-8 text would otherwise hide behind replacement characters below.
  if (!foundation::text::isValidUTF8(token)) return std::unexpected(Failure::tokenCharactersInvalid(field));
  const std::vector<char32_t> scalars = foundation::text::scalars(token);
  // The length rule leaves at least one scalar.
  if (isWhiteSpaceOrLineBreak(scalars.front()) || isWhiteSpaceOrLineBreak(scalars.back()) ||
      std::any_of(scalars.begin(), scalars.end(), foundation::text::isControlOrFormat)) {
    return std::unexpected(Failure::tokenCharactersInvalid(field));
  }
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
