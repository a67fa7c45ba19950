#include "app/conversation/account_bridge/elicitation/mcp_elicitation_url_open_params.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

const std::string kElicitationDigest(64, 'a');
const std::string kMixedDigest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

std::optional<McpElicitationURLOpenParams> decodedElicitation(const std::string& json) {
  return decodeMcpElicitationURLOpenParams(foundation::readJson(json).value());
}

TEST(McpElicitationURLOpenParamsTest, DecodesOnlyARequestIDAndALowerCaseDigestOf64) {
  const auto digest = "\"operationDigest\": \"" + kMixedDigest + "\"";
  struct Case {
    std::string params;
    std::optional<VadedRequestID> requestID;  // none: no pair
  };
  const std::vector<Case> cases = {
      {"{\"requestID\": 7, " + digest + "}", VadedRequestID::integer(7)},
      {"{\"requestID\": 0, " + digest + "}", VadedRequestID::integer(0)},
      {"{\"requestID\": -1, " + digest + "}", VadedRequestID::integer(-1)},
      {"{\"requestID\": -9223372036854775808, " + digest + "}", VadedRequestID::integer(INT64_MIN)},
      {"{\"requestID\": \"req-7\", " + digest + ", \"url\": \"https://elsewhere.example\"}", VadedRequestID::string("req-7")},
      {"{\"requestID\": \" \", " + digest + "}", VadedRequestID::string(" ")},
      {"{\"requestID\": \"\", " + digest + "}", std::nullopt},
      {"{\"requestID\": true, " + digest + "}", std::nullopt},
      {"{\"requestID\": 7.5, " + digest + "}", std::nullopt},
      {"{\"requestID\": 18446744073709551615, " + digest + "}", std::nullopt},
      {"{\"requestID\": null, " + digest + "}", std::nullopt},
      {"{\"requestID\": [7], " + digest + "}", std::nullopt},
      {"{\"requestID\": {}, " + digest + "}", std::nullopt},
      {"{" + digest + "}", std::nullopt},
      {"{\"requestId\": 7, " + digest + "}", std::nullopt},
      {"{\"requestID\": 7}", std::nullopt},
      {"{\"requestID\": 7, \"operationDigest\": 7}", std::nullopt},
      {"{\"requestID\": 7, \"operationDigest\": \"" + kMixedDigest.substr(1) + "\"}", std::nullopt},
      {"{\"requestID\": 7, \"operationDigest\": \"" + kMixedDigest + "0\"}", std::nullopt},
      {"{\"requestID\": 7, \"operationDigest\": \"A" + kMixedDigest.substr(1) + "\"}", std::nullopt},
      {"{\"requestID\": 7, \"operationDigest\": \"g" + kMixedDigest.substr(1) + "\"}", std::nullopt},
      {"{\"requestID\": 7, \"operationDigest\": \" " + kMixedDigest.substr(1) + "\"}", std::nullopt},
      // 63 digits and a combining mark: 64 user-perceived characters, but not 64 of the sixteen.
      {"{\"requestID\": 7, \"operationDigest\": \"" + kMixedDigest.substr(1) + "\\u0301\"}", std::nullopt},
      {"{}", std::nullopt},
      {"[7]", std::nullopt},
      {"\"" + kMixedDigest + "\"", std::nullopt},
  };
  for (const auto& testCase : cases) {
    const auto decoded = decodedElicitation(testCase.params);
    if (!testCase.requestID) {
      EXPECT_FALSE(decoded.has_value()) << testCase.params;
      continue;
    }
    ASSERT_TRUE(decoded.has_value()) << testCase.params;
    EXPECT_EQ(decoded->requestID, *testCase.requestID) << testCase.params;
    EXPECT_EQ(decoded->operationDigest, kMixedDigest) << testCase.params;
  }
  EXPECT_EQ(decodedElicitation("{\"requestID\": 7, \"operationDigest\": \"" + kElicitationDigest + "\"}")->operationDigest,
            kElicitationDigest);
}

}  // namespace
}  // namespace wayfern
