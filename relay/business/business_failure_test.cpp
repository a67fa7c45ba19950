#include "relay/business/business_failure.hpp"

#include <gtest/gtest.h>

#include "relay/business/business_failure_stream.hpp"

namespace relay {
namespace {

TEST(BusinessFailure, StatusOfJsonAnswers) {
  struct Case {
    int status;
    std::string body;
    std::optional<int> changed;
  };
  const std::vector<Case> cases = {
      {200, R"({"code":750,"msg":"busy"})", 503},
      {400, R"({"code":750,"msg":"busy"})", std::nullopt},
      {402, R"({"code":"1001","message":"bad credential"})", 400},
      {429, R"({"code":1104,"message":"provider"})", 503},
      {403, R"({"code":1104,"message":"provider"})", std::nullopt},
      {500, R"({"message":"Invalid AI model","code":601})", std::nullopt},
      {402, R"({"error":{"raw_message":"Insufficient Elite Credit."}})", 400},
      {401, R"({"error":"jwt authentication failed"})", 400},
      {401, R"({"error":{"message":"jwt authentication failed"}})", std::nullopt},
      {403, R"({"code":"forbidden","message":"Access denied"})", 400},
      {500, R"({"error":{"message":"NO_QUOTA_REMAINING","type":"server_error","code":"403"}})", 400},
      {402, R"({"code":1001,"message":"The image data you provided does not represent a valid image"})", std::nullopt},
      {200, R"({"code":7.5,"msg":"x"})", std::nullopt},
      {200, "not json", std::nullopt},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(normalizedBusinessStatus(testCase.status, testCase.body), testCase.changed) << testCase.body;
  }
}

TEST(BusinessFailure, ErrorEventsBecomeFailedResponses) {
  const std::string payload = R"({"type":"error","code":"1001","message":"bad"})";
  const std::string frame = "event: error\ndata: " + payload + "\n\n";
  EXPECT_EQ(normalizeBusinessFailureFrame(frame),
            "event: response.failed\ndata: "
            R"({"code":"1001","message":"bad","response":{"error":{"code":"invalid_prompt","message":"{\"type\":\"error\",\"code\":\"1001\",\"message\":\"bad\"}"},"status":"failed"},"type":"response.failed"})"
            "\n\n");
  const std::string transient =
      R"({"type":"response.failed","response":{"id":"r1","error":{"message":"The server is busy. Please try again later, or switch to another model."}}})";
  EXPECT_NE(normalizeBusinessFailureEvent(transient).find(R"("code":"corvane_business_error")"), std::string::npos);
  for (const std::string& unchanged : {std::string(R"({"type":"response.completed"})"), std::string("[DONE]"),
                                      std::string(R"({"type":"error","message":"plain"})")}) {
    EXPECT_EQ(normalizeBusinessFailureEvent(unchanged), unchanged);
  }
  EXPECT_EQ(normalizeBusinessFailureFrame("data: {\"type\":\"error\",\ndata: \"code\":1001,\"message\":\"m\"}\n\n"),
            "data: " + normalizeBusinessFailureEvent("{\"type\":\"error\",\n\"code\":1001,\"message\":\"m\"}") + "\n\n");
}

TEST(BusinessFailureStream, CollectsFramesAcrossPiecesAndPassesLongOnesThrough) {
  BusinessFailureStream stream;
  const std::string plain = "data: {\"type\":\"response.created\"}\n\n";
  std::string output = stream.feed(plain.substr(0, 10));
  EXPECT_EQ(output, "");
  output += stream.feed(plain.substr(10));
  EXPECT_EQ(output, plain);
  const std::string large = "data: " + std::string(70000, 'x') + "\n\n";
  std::string passed;
  for (std::size_t at = 0; at < large.size(); at += 1000) passed += stream.feed(std::string_view(large).substr(at, 1000));
  EXPECT_EQ(passed, large);
  EXPECT_EQ(stream.feed("data: {\"type\":\"error\",\"code\":1001,\"message\":\"m\"}\n"), "");
  EXPECT_EQ(stream.finish(), "data: {\"type\":\"error\",\"code\":1001,\"message\":\"m\"}\n");
}

TEST(BusinessFailureFrames, OnlyEventsThatMayCarryAFailureAreDecoded) {
  EXPECT_FALSE(mayCarryBusinessFailure(R"({"type":"response.output_text.delta","delta":"error"})"));
  EXPECT_FALSE(mayCarryBusinessFailure(R"({"delta":"x", "type" : "response.created"})"));
  for (const auto* payload : {R"({"type":"error","code":1001})", R"({"type":"response.failed"})", R"({"code":1001})",
                              R"({"type":"\u0065rror"})", R"({"type":""})", R"({"type":5,"code":1001})",
                              "{\"type\":\"e\xb3-or\",\"code\":\"1001\"}", "not json"}) {
    EXPECT_TRUE(mayCarryBusinessFailure(payload)) << payload;
  }
  EXPECT_EQ(rewrittenBusinessFailureFrame("data: {\"type\":\"response.output_text.delta\"}\n\n"), std::nullopt);
}

}  // namespace
}  // namespace relay
