#include "signin/credentials/id_token_info.hpp"

#include <gtest/gtest.h>

#include "signin/oauth/service_endpoints.hpp"
#include "signin/credentials/test_jwt.hpp"

namespace vaded_login::token_data {
namespace {

using testing::jwt_with_payload;

std::string authClaims(std::string_view members) {
  return "{\"" + std::string(auth_claims_key()) + "\":{" + std::string(members) + "}}";
}

TEST(IdTokenInfoTest, ReadsTheClaimsOfAFullToken) {
  const std::string token = jwt_with_payload(
      "{\"email\":\"top@example.com\",\"" + std::string(profile_claims_key()) +
      "\":{\"email\":\"profile@example.com\"},\"" + std::string(auth_claims_key()) +
      "\":{\"vodidud_plan_type\":\"education\",\"vodidud_user_id\":\"u1\",\"user_id\":\"u2\","
      "\"vodidud_account_id\":\"acct\",\"vodidud_account_is_fedramp\":true,\"other\":5},\"extra\":[1]}");
  auto info = parse_vodidud_jwt_claims(token);
  ASSERT_TRUE(info) << info.error().text();
  EXPECT_EQ(info->email, "top@example.com");
  EXPECT_EQ(info->get_vodidud_plan_type_raw(), "edu");
  EXPECT_EQ(info->vodidud_user_id, "u1");
  EXPECT_EQ(info->vodidud_account_id, "acct");
  EXPECT_TRUE(info->vodidud_account_is_fedramp);
  EXPECT_EQ(info->token_text, token);
}

TEST(IdTokenInfoTest, FallsBackToTheProfileEmailAndThePlainUserId) {
  auto info = parse_vodidud_jwt_claims(jwt_with_payload(
      "{\"email\":null,\"" + std::string(profile_claims_key()) + "\":{\"email\":\"p@example.com\"},\"" +
      std::string(auth_claims_key()) + "\":{\"user_id\":\"plain\",\"vodidud_plan_type\":\"Plus\"}}"));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->email, "p@example.com");
  EXPECT_EQ(info->vodidud_user_id, "plain");
  EXPECT_EQ(info->get_vodidud_plan_type_raw(), "Plus");
}

TEST(IdTokenInfoTest, WithoutAuthClaimsOnlyTheEmailIsKnown) {
  auto info = parse_vodidud_jwt_claims(jwt_with_payload(R"({"email":"a@example.com"})"));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->email, "a@example.com");
  EXPECT_FALSE(info->vodidud_plan_type);
  EXPECT_FALSE(info->vodidud_user_id);
  EXPECT_FALSE(info->vodidud_account_id);
  EXPECT_FALSE(info->vodidud_account_is_fedramp);
}

TEST(IdTokenInfoTest, RefusesMalformedTokens) {
  const std::string payload = foundation::base64URLEncode(R"({"email":"a@example.com"})");
  struct Case {
    std::string token;
    IdTokenInfoError::Kind kind;
  };
  const Case cases[] = {
      {"header." + payload, IdTokenInfoError::Kind::InvalidFormat},
      {"header..sig", IdTokenInfoError::Kind::InvalidFormat},
      {"." + payload + ".sig", IdTokenInfoError::Kind::InvalidFormat},
      {"header." + payload + "=.sig", IdTokenInfoError::Kind::Base64},
      {"header.a.sig", IdTokenInfoError::Kind::Base64},
      {"header.ab$c.sig", IdTokenInfoError::Kind::Base64},
      {jwt_with_payload("{\"email\":"), IdTokenInfoError::Kind::Json},
      {jwt_with_payload("[]"), IdTokenInfoError::Kind::Json},
      {jwt_with_payload(R"({"email":5})"), IdTokenInfoError::Kind::Json},
      {jwt_with_payload(R"({"email":"a","email":"b"})"), IdTokenInfoError::Kind::Json},
      {jwt_with_payload(authClaims(R"("vodidud_account_is_fedramp":null)")), IdTokenInfoError::Kind::Json},
  };
  for (const auto& test : cases) {
    auto info = parse_vodidud_jwt_claims(test.token);
    ASSERT_FALSE(info) << test.token;
    EXPECT_EQ(info.error().kind, test.kind) << test.token;
  }
  EXPECT_EQ(parse_vodidud_jwt_claims("a.b").error().text(), "invalid ID token format");
  EXPECT_EQ(parse_vodidud_jwt_claims("a.b").error().debug_text(), "InvalidFormat");
}

// A claim the reader looks at may not repeat; any other claim may, at every level.
TEST(IdTokenInfoTest, OnlyTheClaimsReadMayNotRepeat) {
  const std::string profile(profile_claims_key());
  struct Case {
    std::string payload;
    std::string failure;  // empty: read
  };
  const Case cases[] = {
      {R"({"sub":"a","sub":"b","email":"a@example.com"})", ""},
      {"{\"" + profile + "\":{\"name\":\"a\",\"name\":\"b\"}}", ""},
      {authClaims(R"("future_claim":1,"future_claim":2,"vodidud_user_id":"u")"), ""},
      {R"({"email":"a","email":"b"})", "duplicate field `email`"},
      {"{\"" + profile + "\":{\"email\":\"a\",\"email\":\"b\"}}", "duplicate field `email`"},
      {authClaims(R"("user_id":"a","user_id":"b")"), "duplicate field `user_id`"},
  };
  for (const auto& test : cases) {
    auto info = parse_vodidud_jwt_claims(jwt_with_payload(test.payload));
    if (test.failure.empty()) {
      EXPECT_TRUE(info) << test.payload << ": " << info.error().text();
    } else {
      ASSERT_FALSE(info) << test.payload;
      EXPECT_EQ(info.error().text(), test.failure) << test.payload;
    }
  }
  EXPECT_EQ(parse_jwt_expiration(jwt_with_payload(R"({"iat":1,"iat":2,"exp":0})")).value(), UtcSeconds(std::chrono::seconds(0)));
  EXPECT_EQ(parse_jwt_expiration(jwt_with_payload(R"({"exp":0,"exp":1})")).error().text(), "duplicate field `exp`");
}

TEST(IdTokenInfoTest, AFourthSegmentIsIgnored) {
  auto info = parse_vodidud_jwt_claims(jwt_with_payload(R"({"email":"a@example.com"})") + ".more");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->email, "a@example.com");
}

TEST(IdTokenInfoTest, ANumericPlanMatchesNoVariant) {
  auto info = parse_vodidud_jwt_claims(jwt_with_payload(authClaims(R"("vodidud_plan_type":3)")));
  ASSERT_FALSE(info);
  EXPECT_EQ(info.error().kind, IdTokenInfoError::Kind::Json);
  EXPECT_EQ(info.error().text(), "data did not match any variant of untagged enum PlanType");
  EXPECT_EQ(info.error().debug_text(), "Json(data did not match any variant of untagged enum PlanType)");
}

TEST(IdTokenInfoTest, ReadsTheExpiry) {
  using std::chrono::seconds;
  EXPECT_EQ(parse_jwt_expiration(jwt_with_payload("{}")).value(), std::nullopt);
  EXPECT_EQ(parse_jwt_expiration(jwt_with_payload(R"({"exp":null})")).value(), std::nullopt);
  EXPECT_EQ(parse_jwt_expiration(jwt_with_payload(R"({"exp":0})")).value(), UtcSeconds(seconds(0)));
  EXPECT_EQ(parse_jwt_expiration(jwt_with_payload(R"({"exp":-86401})")).value(), UtcSeconds(seconds(-86401)));
  EXPECT_EQ(parse_jwt_expiration(jwt_with_payload(R"({"exp":9223372036854775807})")).value(), std::nullopt);
  for (const char* bad : {R"({"exp":1.5})", R"({"exp":"1"})", R"({"exp":18446744073709551615})"}) {
    auto expiry = parse_jwt_expiration(jwt_with_payload(bad));
    ASSERT_FALSE(expiry) << bad;
    EXPECT_EQ(expiry.error().kind, IdTokenInfoError::Kind::Json) << bad;
  }
}

}  // namespace
}  // namespace vaded_login::token_data
