#include "app/agent_runtime/infrastructure/error_observation/agent_runtime_corvane_business_error_observation.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using Observation = AgentRuntimeCorvaneBusinessErrorObservation;
using Service = Observation::Service;
using Verdict = Observation::Verdict;

constexpr std::string_view kRevision = "5f0c2a8e-3b1d-4c6f-9a7e-2d4b6c8e0f13";
constexpr std::string_view kOtherRevision = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string arrayOfZeros(std::size_t count) {
  std::string text = "[";
  for (std::size_t index = 0; index < count; ++index) text += index == 0 ? "0" : ",0";
  return text + "]";
}

std::string relayRejection(std::string_view revision, std::string_view source = "vodidudUpstream") {
  return R"({"corvaneTalvoAuthentication":{"credentialRevision":" )" + std::string(revision) + R"( ","source":")" +
         std::string(source) + R"("},"error":{"message":"upstream refused the credential"}})";
}

TEST(AgentRuntimeCorvaneBusinessErrorObservationTest, ServiceRawValues) {
  for (const auto service : {Service::corvane, Service::vodidud, Service::unknown}) {
    EXPECT_EQ(Observation::serviceFromRawValue(Observation::rawValue(service)), service);
  }
  EXPECT_EQ(Observation::rawValue(Service::vodidud), "vodidud");
  for (const std::string_view text : {"Corvane", "", "mixed", " corvane"}) {
    EXPECT_EQ(Observation::serviceFromRawValue(text), std::nullopt) << text;
  }
}

TEST(AgentRuntimeCorvaneBusinessErrorObservationTest, HttpStatusReadsOnlyALeadingStatusWithABoundary) {
  const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases{
      {"unexpected status 401 Unauthorized: {}", 401},
      {"UNEXPECTED STATUS 429 Too Many Requests", 429},
      {"Stream disconnected before completion: unexpected status 502 Bad Gateway: x", 502},
      {"exceeded retry limit, last status: 503 Service Unavailable", 503},
      {"exceeded retry limit, last status:\t\n429", 429},
      {"unexpected status\u00a0401", 401},  // Unicode white space counts
      {"unexpected status 999", 999},
      {"unexpected status 399 odd", std::nullopt},
      {"unexpected status 4011", std::nullopt},
      {"unexpected status 401abc", std::nullopt},
      {"unexpected status 401\u00e9", std::nullopt},    // a letter of any script continues the word
      {"unexpected status 4\u0660\u0661", std::nullopt},  // digits of another script are no status
      {"unexpected status 401_x", std::nullopt},
      {"unexpected status 401-x", 401},
      {"error: unexpected status 401", std::nullopt},
      {" unexpected status 401", std::nullopt},
      {"unexpected status401", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, status] : cases) EXPECT_EQ(Observation::httpStatus(text), status) << text;
}

TEST(AgentRuntimeCorvaneBusinessErrorObservationTest, ErrorBodyStripsPrefixesAndTrailingDetails) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"  unexpected status 401 Unauthorized: {\"a\":1}, request id: abc-123 \n", "{\"a\":1}"},
      {"{\"a\":1}", "{\"a\":1}"},
      {"{\"a\":1} and more words", "{\"a\":1} and more words"},
      {"{\"a\":1}, Request id: x", "{\"a\":1}, Request id: x"},  // the detail names are case-sensitive
      {"{\"a\":\"}\"}, url: https://example.invalid/v1", "{\"a\":\"}\"}"},
      {"{\"a\":\"\\\"}\"} , cf-ray: 8f00", "{\"a\":\"\\\"}\"}"},
      {"{\"a\":{\"b\":2}}, auth error code: 7", "{\"a\":{\"b\":2}}"},
      {"{\"a\":{\"b\":2}", "{\"a\":{\"b\":2}"},  // never closes: the whole text
      {"stream disconnected before completion: rate limit exceeded: unexpected status 429 Too Many Requests: body",
       "body"},
      {"unexpected status 500 <unknown status code>: oops", "oops"},
      {"unexpected status 502: {\"x\":1}", "{\"x\":1}"},
      {"exceeded retry limit, last status: 429: {\"x\":1}", "{\"x\":1}"},
      {"rate limit exceeded: rate limit exceeded: rate limit exceeded: rate limit exceeded: x",
       "rate limit exceeded: x"},  // at most three rounds
      {"quota gone, url: https://example.invalid, request id: 1\nnext line", "quota gone\nnext line"},
      {"quota gone, auth error: bad\rnext, cf-ray: 1", "quota gone\rnext"},
      // The retry prefix carries no reason phrase.
      {"exceeded retry limit, last status: 429 Too Many Requests: x",
       "exceeded retry limit, last status: 429 Too Many Requests: x"},
      {"quota gone, URL: x", "quota gone, URL: x"},
      {"  \n ", ""},
  };
  for (const auto& [text, body] : cases) EXPECT_EQ(Observation::errorBody(text), body) << text;
}

TEST(AgentRuntimeCorvaneBusinessErrorObservationTest, CompleteJSONTextHoldsOneStrictValueWithinTheLimits) {
  const std::vector<std::pair<std::string, bool>> cases{
      {" {\"a\":1} \r\n", true},
      {"[1,2]", true},
      {"42", true},
      {"\"text\"", true},
      {"", false},
      {"  ", false},
      {"{\"a\":1} x", false},
      {"{\"a\":1}{}", false},
      {"{\"a\":1,\"a\":2}", false},
      {"{'a':1}", false},
      {"\u00a0{}", false},  // only JSON white space may surround the value
      {nested(65), true},
      {nested(66), false},
      {arrayOfZeros(99'999), true},
      {arrayOfZeros(100'000), false},
      {nested(1'000'000), false},
  };
  for (const auto& [text, complete] : cases) {
    EXPECT_EQ(Observation::isCompleteJSONText(text), complete) << text.substr(0, 40) << " (" << text.size() << ")";
  }
}

TEST(AgentRuntimeCorvaneBusinessErrorObservationTest, TrimmedNonEmptyStringAndIntegerValue) {
  EXPECT_EQ(Observation::trimmedNonEmptyString(VadedJSONValue(" \t x y\n")), "x y");
  EXPECT_EQ(Observation::trimmedNonEmptyString(VadedJSONValue("\u00a0\u2028 ")), std::nullopt);
  EXPECT_EQ(Observation::trimmedNonEmptyString(VadedJSONValue("")), std::nullopt);
  EXPECT_EQ(Observation::trimmedNonEmptyString(VadedJSONValue(5)), std::nullopt);

  const std::vector<std::pair<VadedJSONValue, std::optional<std::int64_t>>> integers{
      {VadedJSONValue(401), 401},
      {VadedJSONValue(-3), -3},
      {VadedJSONValue("401"), 401},
      {VadedJSONValue("+401"), 401},
      {VadedJSONValue("-0"), 0},
      {VadedJSONValue("9223372036854775807"), INT64_MAX},
      {VadedJSONValue("-9223372036854775808"), INT64_MIN},
      {VadedJSONValue("9223372036854775808"), std::nullopt},
      {VadedJSONValue(std::uint64_t{9223372036854775808ULL}), std::nullopt},
      {VadedJSONValue(401.0), std::nullopt},
      {VadedJSONValue(" 401"), std::nullopt},
      {VadedJSONValue("4o1"), std::nullopt},
      {VadedJSONValue("+-5"), std::nullopt},
      {VadedJSONValue("+"), std::nullopt},
      {VadedJSONValue(""), std::nullopt},
      {VadedJSONValue(true), std::nullopt},
      {VadedJSONValue(), std::nullopt},
  };
  for (const auto& [value, integer] : integers) {
    EXPECT_EQ(Observation::integerValue(value), integer) << foundation::writeJson(value).value_or("?");
  }
}

struct ClassificationCase {
  std::string name;
  std::string text;
  std::optional<std::int64_t> status;
  Observation::TextClassification expected;
};

TEST(AgentRuntimeCorvaneBusinessErrorObservationTest, ClassifiesErrorTexts) {
  const std::string keyFailure =
      R"(unexpected status 401 Unauthorized: {"error":{"message":"api key authentication failed"}})";
  const Verdict none{};
  const std::vector<ClassificationCase> cases{
      {"key failure on its own status", keyFailure, 401, Verdict{std::nullopt, true}},
      {"key failure of another status", keyFailure, 500, std::nullopt},
      {"key failure, turn status unknown", keyFailure, std::nullopt, Verdict{std::nullopt, true}},
      {"key failure on status 400", R"({"error":{"message":"api key authentication failed"}})", 400,
       Verdict{std::nullopt, true}},
      {"key failure on status 403", R"({"error":{"message":"api key authentication failed"}})", 403, none},
      {"key failure as plain text on 403", "api key authentication failed", 403, none},
      {"no quota as the whole text", "NO_QUOTA_REMAINING", 402, Verdict{std::nullopt, true}},
      {"no quota in the error object", R"({"error":{"message":"NO_QUOTA_REMAINING","type":"server_error"}})", 429,
       Verdict{std::nullopt, true}},
      {"no quota as the root's error text", R"({"error":" NO_QUOTA_REMAINING "})", std::nullopt,
       Verdict{std::nullopt, true}},
      {"known account code", R"({"code":1001,"msg":"Invalid Token 无效令牌"})", std::nullopt, Verdict{1001, true}},
      {"known account code as text", R"({"code":"1001","msg":"anything"})", std::nullopt, Verdict{1001, true}},
      {"reason names the code", R"({"code":1107,"reason":"not enough"})", std::nullopt, Verdict{1107, true}},
      {"message names another code", R"({"code":1107,"msg":" BasicCreditInsufficient "})", std::nullopt,
       Verdict{700, false}},
      {"known code of another category", R"({"code":1501,"message":"Service busy"})", std::nullopt,
       Verdict{1501, false}},
      {"unknown code", R"({"code":99999,"msg":"x"})", std::nullopt, Verdict{99999, false}},
      {"code that is no integer", R"({"code":1001.0,"msg":"x"})", std::nullopt, none},
      {"code without a message falls back to the body",
       R"({"code":1001,"msg":"  "})", std::nullopt, none},
      {"raw message names the business error",
       R"({"error":{"message":"generic","raw_message":"Please login to use this feature."}})", 401,
       Verdict{608, true}},
      {"a code's own message is no message-table text",
       R"({"error":{"message":"generic","raw_message":"Invalid Token 无效令牌"}})", 401, Verdict{}},
      {"known message as plain text with details", "AdvancedCreditInsufficient, request id: abc", std::nullopt,
       Verdict{701, true}},
      {"usage limit behind a status prefix",
       "unexpected status 429 Too Many Requests: "
       R"({"code":429,"msg":"Too many request. Please try later 请求过多，请稍后再试"})",
       429, Verdict{429, true}},
      {"busy service",
       R"({"error":{"message":"The server is busy. Please try again later, or switch to another model."}})", 503,
       Verdict{750, false}},
      {"body followed by other words", R"({"code":1001,"msg":"x"} trailing words)", std::nullopt, none},
      {"scalar body", R"("NO_QUOTA_REMAINING")", std::nullopt, none},
      {"empty text", "", std::nullopt, none},
      {"deeply nested body", "unexpected status 401 Unauthorized: " + nested(200'000), 401, none},
      {"body with too many values", R"({"code":1001,"msg":"x","pad":)" + arrayOfZeros(100'000) + "}", std::nullopt,
       none},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(Observation::classifyErrorText(testCase.text, testCase.status), testCase.expected)
        << testCase.name;
  }
}

// The params of a "turn/completed" whose turn failed with these error members.
VadedJSONValue failedTurn(VadedJSONObject error, std::string status = "failed") {
  return VadedJSONValue(VadedJSONObject{
      {"threadId", VadedJSONValue("thread-1")},
      {"turn", VadedJSONValue(VadedJSONObject{{"id", VadedJSONValue("turn-1")},
                                              {"status", VadedJSONValue(std::move(status))},
                                              {"error", VadedJSONValue(std::move(error))}})},
  });
}

VadedJSONValue errorInfo(std::string_view member, VadedJSONValue statusCode) {
  return VadedJSONValue(
      VadedJSONObject{{std::string(member), VadedJSONValue(VadedJSONObject{{"httpStatusCode", statusCode}})}});
}

struct ObservationCase {
  std::string name;
  std::string method;
  std::optional<VadedJSONValue> params;
  bool corvaneRefusal;
};

TEST(AgentRuntimeCorvaneBusinessErrorObservationTest, ObservesAccountRefusalsOfTheMakersService) {
  const std::string keyFailure =
      R"(unexpected status 401 Unauthorized: {"error":{"message":"api key authentication failed"}})";
  const std::vector<ObservationCase> cases{
      {"no quota", "turn/completed", failedTurn({{"message", VadedJSONValue("NO_QUOTA_REMAINING")}}), true},
      {"no quota in the details", "turn/completed",
       failedTurn({{"message", VadedJSONValue(7)}, {"additionalDetails", VadedJSONValue("NO_QUOTA_REMAINING")}}),
       true},
      {"another notification", "turn/started", failedTurn({{"message", VadedJSONValue("NO_QUOTA_REMAINING")}}),
       false},
      {"a completed turn", "turn/completed",
       failedTurn({{"message", VadedJSONValue("NO_QUOTA_REMAINING")}}, "completed"), false},
      {"no params", "turn/completed", std::nullopt, false},
      {"error that is no object", "turn/completed",
       VadedJSONValue(VadedJSONObject{{"turn", VadedJSONValue(VadedJSONObject{
                                                   {"status", VadedJSONValue("failed")},
                                                   {"error", VadedJSONValue("NO_QUOTA_REMAINING")}})}}),
       false},
      {"no account reason", "turn/completed", failedTurn({{"message", VadedJSONValue("model overloaded")}}), false},
      {"two texts of one code", "turn/completed",
       failedTurn({{"message", VadedJSONValue(R"({"code":700,"msg":"x"})")},
                   {"additionalDetails", VadedJSONValue("BasicCreditInsufficient")}}),
       true},
      {"two different known codes", "turn/completed",
       failedTurn({{"message", VadedJSONValue(R"({"code":1001,"msg":"x"})")},
                   {"additionalDetails", VadedJSONValue("request canceled")}}),
       false},
      {"status from the runtime's report as text", "turn/completed",
       failedTurn({{"message", VadedJSONValue(keyFailure)},
                   {"vadedErrorInfo", errorInfo("responseStreamDisconnected", VadedJSONValue("401"))}}),
       true},
      {"report of another status", "turn/completed",
       failedTurn({{"message", VadedJSONValue(keyFailure)},
                   {"vadedErrorInfo", errorInfo("httpConnectionFailed", VadedJSONValue(500))}}),
       false},
      {"floating-point status is ignored", "turn/completed",
       failedTurn({{"message", VadedJSONValue(keyFailure)},
                   {"vadedErrorInfo", errorInfo("httpConnectionFailed", VadedJSONValue(500.0))}}),
       true},
      {"status outside 400-999 is ignored", "turn/completed",
       failedTurn({{"message", VadedJSONValue(keyFailure)},
                   {"vadedErrorInfo", errorInfo("responseTooManyFailedAttempts", VadedJSONValue(200))}}),
       true},
      {"status from the first text naming one", "turn/completed",
       failedTurn({{"message", VadedJSONValue("unexpected status 500 Internal Server Error: boom")},
                   {"additionalDetails", VadedJSONValue(keyFailure)}}),
       false},
      {"deeply nested text", "turn/completed",
       failedTurn({{"message", VadedJSONValue("unexpected status 401 Unauthorized: " + nested(500'000))}}), false},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(Observation::observeTurnFailure(testCase.method, testCase.params, Service::corvane),
              testCase.corvaneRefusal)
        << testCase.name;
    // The other services never count as refusals of the maker's service.
    EXPECT_FALSE(Observation::observeTurnFailure(testCase.method, testCase.params, Service::vodidud))
        << testCase.name;
    EXPECT_FALSE(Observation::observeTurnFailure(testCase.method, testCase.params, Service::unknown))
        << testCase.name;
  }
}

TEST(AgentRuntimeCorvaneBusinessErrorObservationTest, ObservationRunsOnTheFirstStatusReportFound) {
  VadedJSONObject info{
      {"httpConnectionFailed", VadedJSONValue(VadedJSONObject{{"httpStatusCode", VadedJSONValue(600)}})},
      {"responseStreamConnectionFailed", VadedJSONValue(VadedJSONObject{{"httpStatusCode", VadedJSONValue(401)}})},
  };
  const auto params = failedTurn({{"message", VadedJSONValue("unexpected status 401 Unauthorized: NO_QUOTA_REMAINING")},
                                  {"vadedErrorInfo", VadedJSONValue(info)}});
  // 600 comes first and differs from the text's 401, so the text is not applicable.
  EXPECT_FALSE(Observation::observeTurnFailure("turn/completed", params, Service::corvane));
}

struct RevisionCase {
  std::string name;
  std::optional<VadedJSONValue> params;
  std::optional<std::string_view> revision;
};

TEST(AgentRuntimeCorvaneBusinessErrorObservationTest, FindsTheRejectedVodiDUDCredentialRevision) {
  const std::string rejection = "unexpected status 401 Unauthorized: " + relayRejection(kRevision);
  const std::vector<RevisionCase> cases{
      {"rejection with details", failedTurn({{"message", VadedJSONValue(rejection + ", request id: req-1")}}),
       kRevision},
      {"plain body without status", failedTurn({{"additionalDetails", VadedJSONValue(relayRejection(kRevision))}}),
       kRevision},
      {"the same revision twice",
       failedTurn({{"message", VadedJSONValue(rejection)}, {"additionalDetails", VadedJSONValue(rejection)}}),
       kRevision},
      {"two different revisions",
       failedTurn({{"message", VadedJSONValue(rejection)},
                   {"additionalDetails", VadedJSONValue(relayRejection(kOtherRevision))}}),
       std::nullopt},
      {"text of another status",
       failedTurn({{"message", VadedJSONValue("unexpected status 403 Forbidden: " + relayRejection(kRevision))}}),
       std::nullopt},
      {"runtime reports another status",
       failedTurn({{"message", VadedJSONValue(rejection)},
                   {"vadedErrorInfo", errorInfo("responseStreamConnectionFailed", VadedJSONValue(403))}}),
       std::nullopt},
      {"another source", failedTurn({{"message", VadedJSONValue(relayRejection(kRevision, "corvaneUpstream"))}}),
       std::nullopt},
      {"revision that is no UUID", failedTurn({{"message", VadedJSONValue(relayRejection("revision-7"))}}),
       std::nullopt},
      {"completed turn", failedTurn({{"message", VadedJSONValue(rejection)}}, "completed"), std::nullopt},
      {"deeply nested body",
       failedTurn({{"message", VadedJSONValue(rejection)},
                   {"additionalDetails", VadedJSONValue("unexpected status 401 Unauthorized: " + nested(500'000))}}),
       kRevision},
      {"body with too many values",
       failedTurn({{"message", VadedJSONValue(R"({"pad":)" + arrayOfZeros(100'000) + R"(,"corvaneTalvoAuthentication":)" +
                                              R"({"source":"vodidudUpstream","credentialRevision":")" +
                                              std::string(kRevision) + R"("}})")}}),
       std::nullopt},
  };
  for (const auto& testCase : cases) {
    const auto expected =
        testCase.revision ? foundation::Uuid::parse(*testCase.revision) : std::optional<foundation::Uuid>();
    EXPECT_EQ(Observation::rejectedVodiDUDCredentialRevision("turn/completed", testCase.params, Service::vodidud),
              expected)
        << testCase.name;
    // A turn of the maker's service never yields a credential revision.
    EXPECT_EQ(Observation::rejectedVodiDUDCredentialRevision("turn/completed", testCase.params, Service::corvane),
              std::nullopt)
        << testCase.name;
  }
  EXPECT_EQ(Observation::rejectedVodiDUDCredentialRevision(
                "turn/started", failedTurn({{"message", VadedJSONValue(rejection)}}), Service::vodidud),
            std::nullopt);
}

TEST(AgentRuntimeCorvaneBusinessErrorObservationTest, CredentialRevisionOfOneText) {
  EXPECT_EQ(Observation::vodiDUDCredentialRevision("unexpected status 401 Unauthorized: " + relayRejection(kRevision)),
            foundation::Uuid::parse(kRevision));
  EXPECT_EQ(Observation::vodiDUDCredentialRevision("unexpected status 500: " + relayRejection(kRevision)),
            std::nullopt);
  EXPECT_EQ(Observation::vodiDUDCredentialRevision(R"("just text")"), std::nullopt);
  EXPECT_EQ(Observation::vodiDUDCredentialRevision(nested(1'000'000)), std::nullopt);
}

}  // namespace
}  // namespace wayfern
