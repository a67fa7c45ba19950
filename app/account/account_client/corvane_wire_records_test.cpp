// Decoding of the account service's envelopes and records as the API client decodes them, down to the
// redacted decoding failure the client reports.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/account/account_client/corvane_envelope.hpp"
#include "app/account/account_client/corvane_membership_dto.hpp"
#include "app/shared_values/account/corvane_response_decoding_failure.hpp"
#include "app/account/account_client/corvane_usage_dto.hpp"
#include "app/account/account_client/corvane_user_dto.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using DecodingKind = CorvaneResponseDecodingFailure::Kind;

template <class Record>
std::optional<CorvaneResponseDecodingFailure> failureOf(std::string_view body) {
  auto decoded = decodeCorvaneEnvelope<Record>(body);
  if (decoded) return std::nullopt;
  return CorvaneResponseDecodingFailure::fromError(decoded.error());
}

constexpr std::string_view kMembership =
    R"({"create_time":1,"interval":"month","next_billing_time":5,"plan_id":2,"pay_status":"p","payment_method":"m",)"
    R"("plan_name":"Pro","is_ios":false,"subscription_status":"s","unlisted":[1,2]})";

TEST(CorvaneEnvelope, PresenceRulesOfTheEnvelope) {
  auto noData = decodeCorvaneEnvelope<CorvaneUserDTO>(R"({"code":0,"msg":"","data":null})");
  ASSERT_TRUE(noData.has_value());
  EXPECT_FALSE(noData->data.has_value());

  struct Case {
    std::string body;
    std::optional<CorvaneResponseDecodingFailure> expected;
  };
  const Case cases[] = {
      {R"({"code":0,"data":{}})", CorvaneResponseDecodingFailure{DecodingKind::missingKey, "msg"}},
      {R"({"code":null,"msg":"x"})", CorvaneResponseDecodingFailure{DecodingKind::nullValue, "code"}},
      {R"({"code":"0","msg":"x"})", CorvaneResponseDecodingFailure{DecodingKind::typeMismatch, "code"}},
      {R"({"code":1.5,"msg":"x"})", CorvaneResponseDecodingFailure{DecodingKind::dataCorrupted, "code"}},
      {R"({"code":2.0,"msg":"x"})", std::nullopt},
      {R"({"code":0,"msg":"x","data":{"id":7}})", CorvaneResponseDecodingFailure{DecodingKind::typeMismatch, "data.id"}},
      {"", CorvaneResponseDecodingFailure{DecodingKind::dataCorrupted, ""}},
      {"<html>", CorvaneResponseDecodingFailure{DecodingKind::dataCorrupted, ""}},
      {"[1]", CorvaneResponseDecodingFailure{DecodingKind::typeMismatch, ""}},
      {R"({"code":0,"msg":"x","data":{"token":{"token":"t","expire_at":1,"refresh_token":"r"}}})",
       CorvaneResponseDecodingFailure{DecodingKind::missingKey, "data.token.refresh_expire_at"}},
      {R"({"code":0,"msg":"x","data":{"secret-member":{"id":1}, "id":"u"}})", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(failureOf<CorvaneUserDTO>(c.body), c.expected) << c.body;
}

TEST(CorvaneUserDTO, MissingTextsBecomeEmptyAndTheTokenBecomesACompleteCredential) {
  auto onlyId = decodeCorvaneEnvelope<CorvaneUserDTO>(R"({"code":0,"msg":"","data":{"id":"u1"}})");
  ASSERT_TRUE(onlyId.has_value());
  EXPECT_EQ(onlyId->data->profile(), (CorvaneUserProfile{"u1", "", "", "", "", ""}));
  EXPECT_FALSE(onlyId->data->credential().has_value());

  auto withToken = decodeCorvaneEnvelope<CorvaneUserDTO>(
      R"({"code":0,"msg":"","data":{"id":"u1","avatar":"https://a.test/x","register_type":"email","nickname":"N",)"
      R"("token":{"token":"access-token","expire_at":100,"refresh_token":"refresh-token","refresh_expire_at":200}}})");
  ASSERT_TRUE(withToken.has_value());
  EXPECT_EQ(withToken->data->profile(), (CorvaneUserProfile{"u1", "", "", "https://a.test/x", "email", "N"}));
  EXPECT_EQ(withToken->data->credential(), (CorvaneCredential{"access-token", 100, "refresh-token", 200}));
}

TEST(CorvaneRefreshRequestDTO, EncodesTheRefreshTokenAlone) {
  EXPECT_EQ(*foundation::writeJson(toJSON(CorvaneRefreshRequestDTO{"r-token"})), R"({"refresh_token":"r-token"})");
}

TEST(CorvaneMembershipDTO, EveryMemberIsRequiredAndCopiedUnchanged) {
  const std::string body = std::string(R"({"code":0,"msg":"","data":)") + std::string(kMembership) + "}";
  auto decoded = decodeCorvaneEnvelope<CorvaneMembershipDTO>(body);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->data->membership, (CorvaneMembership{1, "month", 5.0, 2, "p", "m", "Pro", false, "s"}));

  EXPECT_EQ(failureOf<CorvaneMembershipDTO>(R"({"code":0,"msg":"","data":{"create_time":1}})"),
            (CorvaneResponseDecodingFailure{DecodingKind::missingKey, "data.interval"}));
  std::string textFlag = body;
  textFlag.replace(textFlag.find("false"), 5, "\"false\"");
  EXPECT_EQ(failureOf<CorvaneMembershipDTO>(textFlag), (CorvaneResponseDecodingFailure{DecodingKind::typeMismatch, "data.is_ios"}));
}

TEST(CorvaneUsageDTO, CreditsDefaultToZeroAndOnlyTheFallbackKeepsEnabled) {
  auto decoded = decodeCorvaneEnvelope<CorvaneUsageDTO>(
      R"({"code":0,"msg":"","data":{"show_new_plan":true,"basic_credit":{},"advanced_credit":{"period":"","enabled":true},)"
      R"("elite_credit":{"period":"weekly","count":null,"remain":3},"new_advanced_daily_fallback_credit":{"enabled":true,"used":2}}})");
  ASSERT_TRUE(decoded.has_value());
  const CorvaneUsage usage = decoded->data->usage();
  EXPECT_EQ(usage.basicCredit, CorvaneCredit{});
  EXPECT_EQ(usage.advancedCredit, CorvaneCredit{});
  EXPECT_EQ(usage.eliteCredit->period, "weekly");
  EXPECT_EQ(usage.eliteCredit->remaining, 3);
  EXPECT_FALSE(usage.newAdvancedCredit.has_value());
  ASSERT_TRUE(usage.newAdvancedDailyFallbackCredit.has_value());
  EXPECT_TRUE(usage.newAdvancedDailyFallbackCredit->enabled);
  EXPECT_EQ(usage.newAdvancedDailyFallbackCredit->credit.used, 2);

  auto withoutEnabled = decodeCorvaneEnvelope<CorvaneUsageDTO>(
      R"({"code":0,"msg":"","data":{"show_new_plan":false,"new_advanced_daily_fallback_credit":{}}})");
  EXPECT_FALSE(withoutEnabled->data->usage().newAdvancedDailyFallbackCredit->enabled);

  EXPECT_EQ(failureOf<CorvaneUsageDTO>(R"({"code":0,"msg":"","data":{"show_new_plan":true,"basic_credit":{"count":"5"}}})"),
            (CorvaneResponseDecodingFailure{DecodingKind::typeMismatch, "data.basic_credit.count"}));
  EXPECT_EQ(failureOf<CorvaneUsageDTO>(R"({"code":0,"msg":"","data":{}})"),
            (CorvaneResponseDecodingFailure{DecodingKind::missingKey, "data.show_new_plan"}));
}

TEST(CorvaneErrorEnvelope, IsReadOnlyFromAnObjectWithCodeAndMessage) {
  EXPECT_EQ(decodeCorvaneErrorEnvelope(R"({"code":1001,"msg":"Invalid Token"})"),
            (CorvaneErrorEnvelope{1001, "Invalid Token"}));
  EXPECT_EQ(decodeCorvaneErrorEnvelope("<html>bad gateway</html>"), std::nullopt);
  EXPECT_EQ(decodeCorvaneErrorEnvelope(R"({"code":1001})"), std::nullopt);
}

}  // namespace
}  // namespace wayfern
