#include "app/account/account_client/corvane_credential.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using Field = CorvaneCredentialTokenField;
using CredentialValidationFailure = CorvaneCredentialValidationFailure;

const std::string kToken = "access-token-0123456789";
const std::string kRefresh = "refresh-token-0123456789";

CorvaneCredential accessOnly(std::string token) { return CorvaneCredential{std::move(token), {}, {}, {}}; }

struct ValidationCase {
  const char* name;
  CorvaneCredential credential;
  std::optional<CredentialValidationFailure> failure;
};

void expectValidation(const ValidationCase& testCase) {
  SCOPED_TRACE(testCase.name);
  const auto result = testCase.credential.validate();
  if (testCase.failure) {
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), *testCase.failure);
  } else {
    EXPECT_TRUE(result.has_value()) << result.error().plainText();
  }
}

TEST(CorvaneCredential, TokenLengthIsCountedInUTF8Bytes) {
  const ValidationCase cases[] = {
      {"10 bytes", accessOnly(std::string(10, 'a')),
       CredentialValidationFailure::tokenLengthInvalid(Field::accessToken)},
      {"11 bytes", accessOnly(std::string(11, 'a')), std::nullopt},
      {"16384 bytes", accessOnly(std::string(16384, 'a')), std::nullopt},
      {"16385 bytes", accessOnly(std::string(16385, 'a')),
       CredentialValidationFailure::tokenLengthInvalid(Field::accessToken)},
      {"empty", accessOnly(""), CredentialValidationFailure::tokenLengthInvalid(Field::accessToken)},
      {"six two-byte characters", accessOnly("éééééé"), std::nullopt},
      {"five two-byte characters", accessOnly("ééééé"),
       CredentialValidationFailure::tokenLengthInvalid(Field::accessToken)},
      {"both tokens too short: the access token is reported", CorvaneCredential{"short", 100, "short", 200},
       CredentialValidationFailure::tokenLengthInvalid(Field::accessToken)},
      {"refresh token too short", CorvaneCredential{kToken, 100, std::string(10, 'r'), 200},
       CredentialValidationFailure::tokenLengthInvalid(Field::refreshToken)},
      {"refresh token too long", CorvaneCredential{kToken, 100, std::string(16385, 'r'), 200},
       CredentialValidationFailure::tokenLengthInvalid(Field::refreshToken)},
  };
  for (const auto& testCase : cases) expectValidation(testCase);
}

TEST(CorvaneCredential, TokensMayNotBeFramedByWhiteSpaceNorHoldControlCharacters) {
  const auto invalidAccess = CredentialValidationFailure::tokenCharactersInvalid(Field::accessToken);
  const ValidationCase cases[] = {
      {"interior space", accessOnly("abcdef ghijk"), std::nullopt},
      {"interior no-break space", accessOnly("abcdef\u00A0ghijk"), std::nullopt},
      {"leading space", accessOnly(" abcdefghijk"), invalidAccess},
      {"trailing space", accessOnly("abcdefghijk "), invalidAccess},
      {"trailing line break", accessOnly("abcdefghijk\n"), invalidAccess},
      {"leading no-break space", accessOnly("\u00A0abcdefghijk"), invalidAccess},
      {"trailing ideographic space", accessOnly("abcdefghijk\u3000"), invalidAccess},
      {"trailing line separator", accessOnly("abcdefghijk\u2028"), invalidAccess},
      {"interior tab", accessOnly("abcdef\tghijk"), invalidAccess},
      {"interior soft hyphen", accessOnly("abcdef\u00ADghijk"), invalidAccess},
      {"interior zero width space", accessOnly("abcdef\u200Bghijk"), invalidAccess},
      {"interior delete", accessOnly("abcdef\x7Fghijk"), invalidAccess},
      {"interior NUL", accessOnly(std::string("abcdef\0ghijk", 12)), invalidAccess},
      {"interior next line", accessOnly("abcdef\u0085ghijk"), invalidAccess},
      {"refresh token with a leading space", CorvaneCredential{kToken, 100, " " + kRefresh, 200},
       CredentialValidationFailure::tokenCharactersInvalid(Field::refreshToken)},
      {"byte that is no UTF-8", accessOnly("abcdef\xFFghijk"), invalidAccess},
      {"scalar cut off at the end", accessOnly("abcdefghijk\xC3"), invalidAccess},
      {"encoded surrogate in the refresh token", CorvaneCredential{kToken, 100, kRefresh + "\xED\xA0\x80", 200},
       CredentialValidationFailure::tokenCharactersInvalid(Field::refreshToken)},
  };
  for (const auto& testCase : cases) expectValidation(testCase);
}

TEST(CorvaneCredential, ExpiriesMustBePositiveAndRefreshFieldsComeTogether) {
  const ValidationCase cases[] = {
      {"access token only", accessOnly(kToken), std::nullopt},
      {"expiry 1", CorvaneCredential{kToken, 1, {}, {}}, std::nullopt},
      {"expiry 0", CorvaneCredential{kToken, 0, {}, {}},
       CredentialValidationFailure::expirationInvalid(Field::accessToken)},
      {"expiry negative", CorvaneCredential{kToken, -5, {}, {}},
       CredentialValidationFailure::expirationInvalid(Field::accessToken)},
      {"complete", CorvaneCredential{kToken, 1, kRefresh, 1}, std::nullopt},
      {"refresh without access expiry", CorvaneCredential{kToken, {}, kRefresh, 1}, std::nullopt},
      {"refresh token without its expiry", CorvaneCredential{kToken, 100, kRefresh, {}},
       CredentialValidationFailure::refreshFieldsIncomplete()},
      {"refresh expiry without token", CorvaneCredential{kToken, 100, {}, 200},
       CredentialValidationFailure::refreshFieldsIncomplete()},
      {"refresh expiry 0 without token: expiry comes first", CorvaneCredential{kToken, 100, {}, 0},
       CredentialValidationFailure::expirationInvalid(Field::refreshToken)},
      {"refresh expiry negative", CorvaneCredential{kToken, 100, kRefresh, -1},
       CredentialValidationFailure::expirationInvalid(Field::refreshToken)},
      {"access expiry before refresh completeness", CorvaneCredential{kToken, 0, kRefresh, {}},
       CredentialValidationFailure::expirationInvalid(Field::accessToken)},
      {"token rules before expiries", CorvaneCredential{kToken, 0, kRefresh + "\n", 200},
       CredentialValidationFailure::tokenCharactersInvalid(Field::refreshToken)},
  };
  for (const auto& testCase : cases) expectValidation(testCase);
}

TEST(CorvaneCredential, StoredFormRoundTripsAndOmitsAbsentFields) {
  const std::pair<CorvaneCredential, std::string> cases[] = {
      {accessOnly(kToken), R"({"accessToken":"access-token-0123456789"})"},
      {CorvaneCredential{kToken, 1700000000, kRefresh, 1800000000},
       R"({"accessToken":"access-token-0123456789","expiresAtUnixSeconds":1700000000,)"
       R"("refreshExpiresAtUnixSeconds":1800000000,"refreshToken":"refresh-token-0123456789"})"},
      {CorvaneCredential{"tök\"en/\\ü-0123", -1, {}, std::int64_t{9223372036854775807}},
       R"({"accessToken":"tök\"en/\\ü-0123","expiresAtUnixSeconds":-1,)"
       R"("refreshExpiresAtUnixSeconds":9223372036854775807})"},
  };
  for (const auto& [credential, text] : cases) {
    const auto written = foundation::writeJson(toJSON(credential));
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(*written, text);
    const auto json = foundation::readJson(*written);
    ASSERT_TRUE(json.has_value());
    EXPECT_EQ(foundation::decodeJSON<CorvaneCredential>(*json), credential);
  }
}

TEST(CorvaneCredential, ReadsMissingOrNullOptionalsAsAbsentAndRequiresTheAccessToken) {
  using Kind = foundation::DecodingFailure::Kind;
  struct ReadCase {
    const char* text;
    std::optional<CorvaneCredential> credential;
    std::optional<Kind> failure;
  };
  const ReadCase cases[] = {
      {R"({"accessToken":"abc","refreshToken":null,"expiresAtUnixSeconds":null,"refreshExpiresAtUnixSeconds":null})",
       accessOnly("abc"), std::nullopt},
      {R"({"accessToken":"abc","other":{"x":[1]},"Refreshtoken":"ignored"})", accessOnly("abc"), std::nullopt},
      {R"({"refreshToken":"abcdefghijkl","refreshExpiresAtUnixSeconds":5})", std::nullopt, Kind::keyNotFound},
      {R"({"accessToken":null})", std::nullopt, Kind::valueNotFound},
      {R"({"accessToken":12345678901})", std::nullopt, Kind::typeMismatch},
      {R"({"accessToken":"abcdefghijkl","expiresAtUnixSeconds":"1700000000"})", std::nullopt, Kind::typeMismatch},
      {R"({"accessToken":"abcdefghijkl","expiresAtUnixSeconds":1.5})", std::nullopt, Kind::typeMismatch},
      {R"(["abcdefghijkl"])", std::nullopt, Kind::typeMismatch},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.text);
    const auto json = foundation::readJson(testCase.text);
    ASSERT_TRUE(json.has_value());
    const auto decoded = foundation::decodeJSON<CorvaneCredential>(*json);
    if (testCase.credential) {
      ASSERT_TRUE(decoded.has_value());
      EXPECT_EQ(*decoded, *testCase.credential);
      // Reading does not validate: "abc" is far too short.
      EXPECT_FALSE(decoded->validate().has_value());
    } else {
      ASSERT_FALSE(decoded.has_value());
      EXPECT_EQ(decoded.error().kind, *testCase.failure);
    }
  }
}

}  // namespace
}  // namespace wayfern
