#include "app/account/model_service/corvane_meter_proxy_error_evidence.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/business_errors/corvane_known_business_error.hpp"

namespace wayfern {
namespace {

using ProxyEvidence = CorvaneMeterProxyErrorEvidence;
using ProxyMeaning = CorvaneMeterProxyErrorMeaning;
using ProxyPlain = ProxyMeaning::Plain;

ProxyMeaning business(std::int64_t code) { return ProxyMeaning::corvaneBusiness(corvaneKnownBusinessError(code)->category); }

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
    const auto evidence = ProxyEvidence::init(400, body);
    EXPECT_EQ(evidence, (ProxyEvidence{400, {}, {}, {}, {}, ProxyPlain::invalidRequest, {}})) << label;
  }
  EXPECT_EQ(ProxyEvidence::init(429, "").meaning, ProxyMeaning(ProxyPlain::rateLimited));
  EXPECT_EQ(ProxyEvidence::init(418, "").meaning, ProxyMeaning(ProxyPlain::unknown));
  EXPECT_EQ(ProxyEvidence::init(599, "").meaning, ProxyMeaning(ProxyPlain::serviceFailure));
  EXPECT_EQ(ProxyEvidence::init(600, "").meaning, ProxyMeaning(ProxyPlain::unknown));
}

TEST(CorvaneMeterProxyErrorEvidence, LimitsAreInclusive) {
  EXPECT_EQ(ProxyEvidence::init(400, nestedArrays(64) + " ").message, std::nullopt);
  const auto deepest = ProxyEvidence::init(400, "{\"message\": \"model disabled\", \"x\": " + nestedArrays(63) + "}");
  EXPECT_EQ(deepest.meaning, ProxyMeaning(ProxyPlain::modelDisabled));
  auto wide = objectOfValues(100'000);
  wide.insert(1, "\"message\":\"model disabled\",");
  wide.erase(wide.rfind(','));  // keep 100,000 values in all
  wide += "}";
  EXPECT_EQ(ProxyEvidence::init(400, wide).meaning, ProxyMeaning(ProxyPlain::modelDisabled));
}

TEST(CorvaneMeterProxyErrorEvidence, MeaningsFromBodies) {
  struct Row {
    std::int64_t status;
    const char* body;
    ProxyMeaning expected;
  };
  const Row rows[] = {
      {403, R"({"error": {"code": "forbidden", "message": "Access denied"}})", ProxyPlain::edgeAccessDenied},
      {401, R"({"error": {"code": "forbidden", "message": "Access denied"}})", ProxyPlain::authenticationRejectedOriginUnknown},
      {200, R"({"error": {"code": "403", "message": "NO_QUOTA_REMAINING", "type": "server_error"}})", ProxyPlain::quotaExhausted},
      {402, R"({"error": {"code": "403", "message": "NO_QUOTA_REMAINING", "type": "server_error"}})", ProxyPlain::quotaExhausted},
      {200, R"({"error": {"code": "403", "message": "NO_QUOTA_REMAINING"}})", ProxyPlain::unknown},
      {402, R"({"error": {"code": "403", "message": "NO_QUOTA_REMAINING"}})", ProxyPlain::paymentRequiredOriginUnknown},
      {200, R"({"message": "upstream request failed"})", ProxyPlain::upstreamRequestFailed},
      {200, R"({"message": "model disabled"})", ProxyPlain::unknown},
      {503, R"({"error": "quota check failed", "message": "upstream request failed"})", ProxyPlain::quotaCheckUnavailable},
      {502, R"({"error": {"message": ""}, "message": "upstream request failed"})", ProxyPlain::serviceFailure},
      {400, R"({"message": "query is required"})", ProxyPlain::requiredInputMissing},
      {400, R"({"message": "model not found"})", ProxyPlain::modelUnavailable},
      {502, R"({"msg": "search upstream request failed"})", ProxyPlain::searchUpstreamFailed},
      {401, R"({"code": 700, "msg": "x", "message": "api key authentication failed"})", ProxyPlain::apiKeyOrServicePolicyRejected},
      {402, R"({"code": 700, "msg": "x"})", business(700)},
      {200, R"({"code": "700", "reason": "x", "message": "upstream request failed"})", business(700)},
      {500, R"({"code": 1, "msg": "x", "message": "upstream request failed"})", ProxyPlain::serviceFailure},
  };
  for (const auto& row : rows) EXPECT_EQ(ProxyEvidence::init(row.status, row.body).meaning, row.expected) << row.body;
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
  for (const auto& row : rows) EXPECT_EQ(ProxyEvidence::init(400, row.body).businessCode, row.expected) << row.body;
}

TEST(CorvaneMeterProxyErrorEvidence, TextsAreBoundedButTheCodeIsNot) {
  const std::string longText(600, 'm');
  const std::string longCode(600, 'c');
  const auto evidence = ProxyEvidence::init(
      400, "{\"error\": {\"code\": \"" + longCode + "\", \"message\": \"" + longText + "\", \"raw_message\": \"" +
               longText + "\", \"type\": \"" + longText + "\"}}");
  EXPECT_EQ(evidence.responseCode, longCode);
  EXPECT_EQ(evidence.message, std::string(512, 'm'));
  EXPECT_EQ(evidence.rawMessage, std::string(512, 'm'));
  EXPECT_EQ(evidence.type, std::string(512, 'm'));
  // 600 characters of two scalars each: cut by characters, not bytes.
  std::string accented;
  for (int index = 0; index < 600; ++index) accented += "e\xCC\x81";
  EXPECT_EQ(ProxyEvidence::init(400, "{\"message\": \"" + accented + "\"}").message, accented.substr(0, 512 * 3));
  EXPECT_EQ(ProxyEvidence::init(400, R"({"code": -7, "message": null})").responseCode, "-7");
  EXPECT_EQ(ProxyEvidence::init(400, R"({"code": null})").responseCode, std::nullopt);
}

TEST(CredentialInvalidationReason, OnlyACredentialInvalidCodeWithAMessageInvalidates) {
  using Reason = CorvaneCredentialInvalidationReason;
  const ProxyMeaning credentialInvalid = business(1001);
  struct Row {
    const char* label;
    ProxyMeaning meaning;
    std::optional<std::string> responseCode;
    std::optional<std::string> message;
    std::optional<std::string> rawMessage;
    std::optional<CorvaneCredentialInvalidation> expected;
  };
  const Row rows[] = {
      {"code and message", credentialInvalid, "1001", "token invalid", "raw", {{Reason::invalidToken, {1001, "token invalid"}}}},
      {"plus sign", credentialInvalid, "+1012", "kicked", {}, {{Reason::kickedOut, {1012, "kicked"}}}},
      {"raw message only", credentialInvalid, "1002", {}, "expired", {{Reason::tokenExpired, {1002, "expired"}}}},
      {"no message at all", credentialInvalid, "1001", {}, {}, std::nullopt},
      {"negative code", credentialInvalid, "-1001", "m", {}, std::nullopt},
      {"code with a suffix", credentialInvalid, "1001x", "m", {}, std::nullopt},
      {"sign alone", credentialInvalid, "+", "m", {}, std::nullopt},
      {"empty code", credentialInvalid, "", "m", {}, std::nullopt},
      {"no code", credentialInvalid, {}, "m", {}, std::nullopt},
      {"beyond 64 bits", credentialInvalid, "9223372036854775808", "m", {}, std::nullopt},
      {"another category", business(601), "1001", "m", {}, std::nullopt},
      {"a plain meaning", ProxyPlain::serviceAuthenticationRejected, "1001", "m", {}, std::nullopt},
  };
  for (const auto& row : rows) {
    const ProxyEvidence evidence{401, row.responseCode, row.message, row.rawMessage, {}, row.meaning, 1001};
    EXPECT_EQ(credentialInvalidationReason(evidence), row.expected) << row.label;
  }
  // As the service sends it: the code at the top of the envelope.
  const auto refused = ProxyEvidence::init(401, R"({"code": 1013, "message": "too many devices"})");
  EXPECT_EQ(credentialInvalidationReason(refused),
            (CorvaneCredentialInvalidation{Reason::deviceLimitReached, {1013, "too many devices"}}));
}

TEST(BoundedIdentifierText, Rule) {
  const std::pair<std::string, bool> rows[] = {
      {std::string(128, 'a'), true}, {std::string(129, 'a'), false}, {"", false},
      {"a b", false},                {"a@b", false},                 {"caf\xC3\xA9", false},
      {"rate_limit:v1/x-2.0", true},
  };
  for (const auto& [text, expected] : rows) EXPECT_EQ(isBoundedIdentifierText(text), expected) << text;
}

TEST(ModelFacingEvidence, ShowsTheStatusMeaningAndABoundedProviderCodeOnly) {
  const auto shown = [](std::int64_t status, ProxyMeaning meaning, std::optional<std::string> responseCode,
                        std::optional<std::int64_t> businessCode = std::nullopt) {
    VadedJSONObject object{{"error", "kept"}};
    addModelFacingEvidence(object, ProxyEvidence{status, std::move(responseCode), "m", "r", "t", meaning, businessCode});
    return VadedJSONValue(std::move(object));
  };
  const std::string quotaMeaning(ProxyMeaning(ProxyPlain::quotaExhausted).code());
  const std::string unknownMeaning(ProxyMeaning(ProxyPlain::unknown).code());
  const struct {
    VadedJSONValue shown;
    VadedJSONValue expected;
  } rows[] = {
      {shown(429, ProxyPlain::quotaExhausted, "rate_limited"),
       VadedJSONObject{{"error", "kept"}, {"statusCode", 429}, {"corvaneMeaning", quotaMeaning}, {"providerCode", "NO_QUOTA_REMAINING"}}},
      {shown(400, ProxyPlain::unknown, "bad code"),
       VadedJSONObject{{"error", "kept"}, {"statusCode", 400}, {"corvaneMeaning", unknownMeaning}}},
      {shown(400, ProxyPlain::unknown, std::string(128, 'a')),
       VadedJSONObject{{"error", "kept"}, {"statusCode", 400}, {"corvaneMeaning", unknownMeaning}, {"providerCode", std::string(128, 'a')}}},
      {shown(400, ProxyPlain::unknown, std::string(129, 'a')),
       VadedJSONObject{{"error", "kept"}, {"statusCode", 400}, {"corvaneMeaning", unknownMeaning}}},
      {shown(401, business(1002), std::nullopt, 1002),
       VadedJSONObject{{"error", "kept"}, {"statusCode", 401}, {"corvaneMeaning", std::string(business(1002).code())},
                       {"corvaneBusinessCode", 1002}}},
  };
  for (const auto& [actual, expected] : rows) EXPECT_EQ(actual, expected);
}

}  // namespace
}  // namespace wayfern
