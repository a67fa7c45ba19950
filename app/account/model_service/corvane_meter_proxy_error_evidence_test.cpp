#include "app/account/model_service/corvane_meter_proxy_error_evidence.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/account/account_client/corvane_known_business_error.hpp"

namespace wayfern {
namespace {

using Evidence = CorvaneMeterProxyErrorEvidence;
using Meaning = CorvaneMeterProxyErrorMeaning;
using Plain = Meaning::Plain;

Meaning business(std::int64_t code) { return Meaning::corvaneBusiness(corvaneKnownBusinessError(code)->category); }

std::string nestedArrays(int depth) { return std::string(depth, '[') + "1" + std::string(depth, ']'); }

// An object holding `members` - 1 values, so that with the object itself it holds `members` values.
std::string objectOfValues(int members) {
  std::string body = "{";
  for (int index = 0; index < members - 1; ++index) {
    if (index > 0) body += ',';
    body += "\"k" + std::to_string(index) + "\":0";
  }
  return body + "}";
}

TEST(CorvaneMeterProxyErrorEvidence, UnusableBodiesGiveStatusOnlyEvidence) {
  const std::pair<const char*, std::string> bodies[] = {
      {"empty", ""},
      {"blanks", " \n\t "},
      {"null then text", "null x"},
      {"two objects", "{} {}"},
      {"65 nested arrays", nestedArrays(65)},
      {"100,001 values", objectOfValues(100'001)},
      {"fractional code", R"({"code": 1.5, "message": "model disabled"})"},
      {"boolean code", R"({"code": true, "message": "model disabled"})"},
      {"numeric message", R"({"message": 7})"},
      {"array error", R"({"error": [], "message": "model disabled"})"},
      {"duplicate member", R"({"message": "model disabled", "message": "x"})"},
      {"invalid UTF-8", "{\"message\": \"\xFF\"}"},
      {"code beyond 64 bits", R"({"code": 9223372036854775808, "message": "model disabled"})"},
  };
  for (const auto& [label, body] : bodies) {
    const auto evidence = Evidence::init(400, body);
    EXPECT_EQ(evidence, (Evidence{400, {}, {}, {}, {}, Plain::invalidRequest, {}})) << label;
  }
  EXPECT_EQ(Evidence::init(429, "").meaning, Meaning(Plain::rateLimited));
  EXPECT_EQ(Evidence::init(418, "").meaning, Meaning(Plain::unknown));
  EXPECT_EQ(Evidence::init(599, "").meaning, Meaning(Plain::serviceFailure));
  EXPECT_EQ(Evidence::init(600, "").meaning, Meaning(Plain::unknown));
}

TEST(CorvaneMeterProxyErrorEvidence, LimitsAreInclusive) {
  EXPECT_EQ(Evidence::init(400, nestedArrays(64) + " ").message, std::nullopt);
  const auto deepest = Evidence::init(400, "{\"message\": \"model disabled\", \"x\": " + nestedArrays(63) + "}");
  EXPECT_EQ(deepest.meaning, Meaning(Plain::modelDisabled));
  auto wide = objectOfValues(100'000);
  wide.insert(1, "\"message\":\"model disabled\",");
  wide.erase(wide.rfind(','));  // keep 100,000 values in all
  wide += "}";
  EXPECT_EQ(Evidence::init(400, wide).meaning, Meaning(Plain::modelDisabled));
}

TEST(CorvaneMeterProxyErrorEvidence, MeaningsFromBodies) {
  struct Row {
    std::int64_t status;
    const char* body;
    Meaning expected;
  };
  const Row rows[] = {
      {403, R"({"error": {"code": "forbidden", "message": "Access denied"}})", Plain::edgeAccessDenied},
      {401, R"({"error": {"code": "forbidden", "message": "Access denied"}})", Plain::authenticationRejectedOriginUnknown},
      {200, R"({"error": {"code": "403", "message": "NO_QUOTA_REMAINING", "type": "server_error"}})", Plain::quotaExhausted},
      {402, R"({"error": {"code": "403", "message": "NO_QUOTA_REMAINING", "type": "server_error"}})", Plain::quotaExhausted},
      {200, R"({"error": {"code": "403", "message": "NO_QUOTA_REMAINING"}})", Plain::unknown},
      {402, R"({"error": {"code": "403", "message": "NO_QUOTA_REMAINING"}})", Plain::paymentRequiredOriginUnknown},
      {200, R"({"message": "upstream request failed"})", Plain::upstreamRequestFailed},
      {200, R"({"message": "model disabled"})", Plain::unknown},
      {503, R"({"error": "quota check failed", "message": "upstream request failed"})", Plain::quotaCheckUnavailable},
      {502, R"({"error": {"message": ""}, "message": "upstream request failed"})", Plain::serviceFailure},
      {400, R"({"message": "query is required"})", Plain::requiredInputMissing},
      {400, R"({"message": "model not found"})", Plain::modelUnavailable},
      {502, R"({"msg": "search upstream request failed"})", Plain::searchUpstreamFailed},
      {401, R"({"code": 700, "msg": "x", "message": "api key authentication failed"})", Plain::apiKeyOrServicePolicyRejected},
      {402, R"({"code": 700, "msg": "x"})", business(700)},
      {200, R"({"code": "700", "reason": "x", "message": "upstream request failed"})", business(700)},
      {500, R"({"code": 1, "msg": "x", "message": "upstream request failed"})", Plain::serviceFailure},
  };
  for (const auto& row : rows) EXPECT_EQ(Evidence::init(row.status, row.body).meaning, row.expected) << row.body;
}

TEST(CorvaneMeterProxyErrorEvidence, BusinessCodeCandidates) {
  struct Row {
    const char* body;
    std::optional<std::int64_t> expected;
  };
  const Row rows[] = {
      {R"({"code": 700, "msg": "x"})", 700},
      {R"({"code": "+700", "msg": "x"})", 700},
      {R"({"code": "-2", "msg": "x"})", -2},
      {R"({"code": "700a", "msg": "x"})", std::nullopt},
      {R"({"code": "+", "msg": "x"})", std::nullopt},
      {R"({"code": "+-2", "msg": "x"})", std::nullopt},
      {R"({"code": 700, "msg": ""})", std::nullopt},
      {R"({"code": 700})", std::nullopt},
      {R"({"code": 12345678, "msg": "x"})", std::nullopt},
      {R"({"code": 700, "msg": "x", "message": "invalid hash id"})", std::nullopt},
      {R"({"code": 601, "msg": "x", "message": "invalid hash id"})", 601},
      {R"({"error": {"raw_message": "invalid hash id", "message": "other"}})", 601},
      {R"({"error": {"code": 700, "message": "x"}})", std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(Evidence::init(400, row.body).businessCode, row.expected) << row.body;
}

TEST(CorvaneMeterProxyErrorEvidence, TextsAreBoundedButTheCodeIsNot) {
  const std::string longText(600, 'm');
  const std::string longCode(600, 'c');
  const auto evidence = Evidence::init(
      400, "{\"error\": {\"code\": \"" + longCode + "\", \"message\": \"" + longText + "\", \"raw_message\": \"" +
               longText + "\", \"type\": \"" + longText + "\"}}");
  EXPECT_EQ(evidence.responseCode, longCode);
  EXPECT_EQ(evidence.message, std::string(512, 'm'));
  EXPECT_EQ(evidence.rawMessage, std::string(512, 'm'));
  EXPECT_EQ(evidence.type, std::string(512, 'm'));
  // 600 characters of two scalars each: cut by characters, not bytes.
  std::string accented;
  for (int index = 0; index < 600; ++index) accented += "e\xCC\x81";
  EXPECT_EQ(Evidence::init(400, "{\"message\": \"" + accented + "\"}").message, accented.substr(0, 512 * 3));
  EXPECT_EQ(Evidence::init(400, R"({"code": -7, "message": null})").responseCode, "-7");
  EXPECT_EQ(Evidence::init(400, R"({"code": null})").responseCode, std::nullopt);
}

TEST(BoundedIdentifierText, Rule) {
  const std::pair<std::string, bool> rows[] = {
      {std::string(128, 'a'), true}, {std::string(129, 'a'), false}, {"", false},
      {"a b", false},                {"a@b", false},                 {"caf\xC3\xA9", false},
      {"rate_limit:v1/x-2.0", true},
  };
  for (const auto& [text, expected] : rows) EXPECT_EQ(isBoundedIdentifierText(text), expected) << text;
}

}  // namespace
}  // namespace wayfern
