#include "libs/lifecycle_protocol/frame_reading.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/json/json_text.hpp"

namespace lifecycle_protocol {
namespace {

const std::string kGeneration = "0F8E4C1A-5B7D-4E2F-9A3C-6D1B2E3F4A5B";
const std::string kRegistration = "6a1f2b3c-4d5e-4f60-8172-839405a6b7c8";
const std::string kNonce(64, 'b');
const std::string kEvent = "11111111-2222-4333-8444-555555555555";

struct Case {
  std::string name;
  std::string frame;
  std::string expected;  // "ok", a failure code, or "invalidOrFailed" for parse and decoding errors
};

template <class T>
std::string outcome(const Decoded<T>& read) {
  return read ? "ok" : reportedCode(read.error());
}

std::string processFrame(const std::string& kind, const std::string& more = "", const std::string& version = "1") {
  return R"({"version":)" + version + R"(,"kind":")" + kind + R"(","generation":")" + kGeneration +
         R"(","registrationId":")" + kRegistration + "\"" + more + "}";
}

TEST(FrameReading, ProcessGuardReadsProcessFrames) {
  const std::vector<Case> cases = {
      {"expected kind", processFrame("shutdown"), "ok"},
      {"members in reverse order",
       R"({"registrationId":")" + kRegistration + R"(","generation":")" + kGeneration +
           R"(","kind":"shutdown","version":1})",
       "ok"},
      {"a fifth member", processFrame("shutdown", R"(,"extra":true)"), "schemaInvalid"},
      {"three members", R"({"version":1,"kind":"shutdown","generation":")" + kGeneration + "\"}",
       "processFrameInvalid"},
      {"an array", "[1]", "schemaInvalid"},
      {"a scalar", "5", "invalidOrFailed"},
      {"no JSON", "{\"version\":", "invalidOrFailed"},
      {"a repeated member", R"({"version":1,"version":1,"kind":"shutdown"})", "invalidOrFailed"},
      {"version as text", processFrame("shutdown", "", "\"1\""), "invalidOrFailed"},
      {"version 1.0", processFrame("shutdown", "", "1.0"), "invalidOrFailed"},
      {"version 2", processFrame("shutdown", "", "2"), "processFrameInvalid"},
      {"another kind", processFrame("ack"), "processFrameInvalid"},
      {"generation in another case",
       R"({"version":1,"kind":"shutdown","generation":"0f8e4c1a-5b7d-4e2f-9a3c-6d1b2e3f4a5b","registrationId":")" +
           kRegistration + "\"}",
       "processFrameInvalid"},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(outcome(readProcessFrame(testCase.frame, {kGeneration, kRegistration, "shutdown"})), testCase.expected)
        << testCase.name;
  }
  // The answer to "closed" is read without an expected kind.
  EXPECT_EQ(readProcessFrame(processFrame("ack"), {kGeneration, kRegistration, std::nullopt})->kind, "ack");
}

TEST(FrameReading, ProcessGuardTellsARejectionFromARegistration) {
  const auto rejection = [](const std::string& more) {
    return R"({"version":1,"kind":"rejected","generation":")" + kGeneration + R"(","registrationId":")" +
           kRegistration + "\"" + more + "}";
  };
  const std::string complete = R"(,"code":"registrationResourceUnavailable","operation":"kqueue","errno":24)";
  const std::vector<Case> cases = {
      {"registered", processFrame("registered"), "ok"},
      {"shutdown in its place", processFrame("shutdown"), "processFrameInvalid"},
      {"rejected", rejection(complete), "ok"},
      {"rejected without errno", rejection(R"(,"code":"registrationResourceUnavailable","operation":"kqueue")"),
       "invalidOrFailed"},
      {"rejected with an eighth member", rejection(complete + R"(,"detail":"x")"), "schemaInvalid"},
      {"another operation", rejection(R"(,"code":"registrationResourceUnavailable","operation":"epoll","errno":24)"),
       "processFrameInvalid"},
      {"errno 0", rejection(R"(,"code":"registrationResourceUnavailable","operation":"closeOnExec","errno":0)"),
       "processFrameInvalid"},
      {"another code", rejection(R"(,"code":"busy","operation":"registerProcessExit","errno":3)"),
       "processFrameInvalid"},
      {"errno beyond 32 bits",
       rejection(R"(,"code":"registrationResourceUnavailable","operation":"kqueue","errno":4294967296)"),
       "invalidOrFailed"},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(outcome(readRegistrationReply(testCase.frame, kGeneration, kRegistration)), testCase.expected)
        << testCase.name;
  }
  const auto read = readRegistrationReply(rejection(complete), kGeneration, kRegistration);
  ASSERT_TRUE(read);
  EXPECT_EQ(std::get<ProcessRegistrationRejection>(*read),
            (ProcessRegistrationRejection{1, "rejected", kGeneration, kRegistration, "registrationResourceUnavailable",
                                          "kqueue", 24}));
}

std::string request(const std::string& eventId, const std::string& event, const std::string& nonce = kNonce) {
  return R"({"version":1,"generation":")" + kGeneration + R"(","nonce":")" + nonce + R"(","eventId":")" + eventId +
         R"(","event":)" + event + "}";
}

TEST(FrameReading, ServingHelperAdmitsOnlyWellFormedRequests) {
  const std::string event = R"({"hook_event_name":"Stop","session_id":"s1","turn_id":"t1"})";
  const std::vector<Case> cases = {
      {"a request", request(kEvent, event), "ok"},
      {"an upper-case event id", request("11111111-2222-4333-8444-55555555555A", event), "ok"},
      {"reversed members",
       R"({"event":{"turn_id":"t1","session_id":"s1","hook_event_name":"Stop"},"eventId":")" + kEvent +
           R"(","nonce":")" + kNonce + R"(","generation":")" + kGeneration + R"(","version":1})",
       "ok"},
      {"an event id that is no UUID", request("not-a-uuid", event), "schemaInvalid"},
      {"a fourth event member",
       request(kEvent, R"({"hook_event_name":"Stop","session_id":"s1","turn_id":"t1","cwd":"/"})"), "schemaInvalid"},
      {"another hook", request(kEvent, R"({"hook_event_name":"Start","session_id":"s1","turn_id":"t1"})"),
       "schemaInvalid"},
      {"a session id with a line feed",
       request(kEvent, R"({"hook_event_name":"Stop","session_id":"s\n1","turn_id":"t1"})"), "schemaInvalid"},
      {"another nonce", request(kEvent, event, std::string(64, 'c')), "schemaInvalid"},
      {"a kind member", R"({"kind":"stop",)" + request(kEvent, event).substr(1), "schemaInvalid"},
      {"no event", R"({"version":1,"generation":")" + kGeneration + "\"}", "schemaInvalid"},
      {"no nonce",
       R"({"version":1,"generation":")" + kGeneration + R"(","eventId":")" + kEvent + R"(","event":)" + event + "}",
       "invalidOrFailed"},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(outcome(readRequest(testCase.frame, kGeneration, kNonce)), testCase.expected) << testCase.name;
  }
}

std::string acknowledgement(const std::string& more, const std::string& eventId = kEvent) {
  return R"({"kind":"ack","version":1,"generation":")" + kGeneration + R"(","eventId":")" + eventId + "\"" + more + "}";
}

TEST(FrameReading, BothHelpersCheckAcknowledgementsEachByItsRules) {
  const struct {
    std::string name;
    std::string frame;
    std::string atServingHelper;
    std::string atDeliveringHelper;
  } cases[] = {
      {"taken", acknowledgement(R"(,"ok":true)"), "ok", "ok"},
      {"taken with a null error", acknowledgement(R"(,"ok":true,"error":null)"), "ok", "ok"},
      {"refused with a code", acknowledgement(R"(,"ok":false,"error":{"code":"browserBusy"})"), "ok", "browserBusy"},
      {"refused without a code", acknowledgement(R"(,"ok":false)"), "parentAckInvalid", "deliveryFailed"},
      {"taken but with an error", acknowledgement(R"(,"ok":true,"error":{"code":"late"})"), "parentAckInvalid", "late"},
      {"an error with a second member", acknowledgement(R"(,"ok":false,"error":{"code":"x","why":"y"})"),
       "parentAckInvalid", "ackSchemaInvalid"},
      {"an error code that is not reportable", acknowledgement(R"(,"ok":false,"error":{"code":"a\u0007"})"),
       "parentAckInvalid", "ackSchemaInvalid"},
      {"a seventh member", acknowledgement(R"(,"ok":true,"extra":1)"), "schemaInvalid", "schemaInvalid"},
      {"ok as text", acknowledgement(R"(,"ok":"true")"), "invalidOrFailed", "invalidOrFailed"},
      {"another event", acknowledgement(R"(,"ok":true)", "22222222-2222-4333-8444-555555555555"), "ok",
       "ackCorrelationInvalid"},
      {"an event id that is no UUID", acknowledgement(R"(,"ok":true)", "e1"), "parentAckInvalid",
       "ackCorrelationInvalid"},
      {"another kind", R"({"kind":"stop",)" + acknowledgement(R"(,"ok":true)").substr(14), "parentAckInvalid",
       "ackCorrelationInvalid"},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(outcome(readParentAcknowledgement(testCase.frame, kGeneration)), testCase.atServingHelper)
        << testCase.name;
    EXPECT_EQ(outcome(readDeliveryAcknowledgement(testCase.frame, kGeneration, kEvent)), testCase.atDeliveringHelper)
        << testCase.name;
  }
}

TEST(FrameReading, TheApplicationReadsRegistrationAndClosedByItsRules) {
  const auto registration = [](const std::string& version, const std::string& id, const std::string& more = "") {
    return R"({"generation":")" + kGeneration + R"(","kind":"register","nonce":")" + kNonce +
           R"(","registrationId":")" + id + R"(","version":)" + version + more + "}";
  };
  const std::vector<Case> registrations = {
      {"version 1", registration("1", kRegistration), "ok"},
      {"version 1.0", registration("1.0", kRegistration), "ok"},
      {"version true", registration("true", kRegistration), "processFrameInvalid"},
      {"an upper-case id", registration("1", "6A1F2B3C-4D5E-4F60-8172-839405A6B7C8"), "ok"},
      {"an id that is no UUID", registration("1", "6a1f2b3c"), "processFrameInvalid"},
      {"a sixth member", registration("1", kRegistration, R"(,"pid":1)"), "processFrameInvalid"},
      {"no JSON", "{", "invalidOrFailed"},
  };
  for (const auto& testCase : registrations) {
    EXPECT_EQ(outcome(readProcessRegistration(testCase.frame, kGeneration, kNonce)), testCase.expected)
        << testCase.name;
  }
  const std::vector<Case> closings = {
      {"closed", processFrame("closed"), "ok"},
      {"closed as 1.0", processFrame("closed", "", "1.0"), "ok"},
      {"ack in its place", processFrame("ack"), "processFrameInvalid"},
      {"a fifth member", processFrame("closed", R"(,"x":1)"), "processFrameInvalid"},
  };
  for (const auto& testCase : closings) {
    EXPECT_EQ(outcome(readClosedFrame(testCase.frame, kGeneration, kRegistration)), testCase.expected) << testCase.name;
  }
}

TEST(FrameReading, WrittenFramesReadBackUnderTheirReaders) {
  const Event event{"Stop", "s1", "t1"};
  const auto text = [](const foundation::Json& json) { return *foundation::writeJson(json); };
  EXPECT_EQ(outcome(readRequest(text(toJSON(Request{1, kGeneration, kNonce, kEvent, event})), kGeneration, kNonce)),
            "ok");
  EXPECT_EQ(outcome(readParentAcknowledgement(
                text(toJSON(Acknowledgement{"ack", 1, kGeneration, kEvent, false, ErrorBody{"busy"}})), kGeneration)),
            "ok");
  EXPECT_EQ(
      text(toJSON(Acknowledgement{"ack", 1, kGeneration, kEvent, true, std::nullopt})),
      R"({"eventId":")" + kEvent + R"(","generation":")" + kGeneration + R"(","kind":"ack","ok":true,"version":1})");
  EXPECT_EQ(text(toJSON(StopFrame{"stop", 1, kGeneration, kEvent, event})),
            R"({"event":{"hook_event_name":"Stop","session_id":"s1","turn_id":"t1"},"eventId":")" + kEvent +
                R"(","generation":")" + kGeneration + R"(","kind":"stop","version":1})");
  EXPECT_EQ(
      outcome(readRegistrationReply(
          text(toJSON(ProcessRegistrationRejection{1, "rejected", kGeneration, kRegistration,
                                                   "registrationResourceUnavailable", "registerProcessExit", 12})),
          kGeneration, kRegistration)),
      "ok");
  EXPECT_EQ(
      outcome(readProcessRegistration(
          text(toJSON(ProcessRegistration{1, "register", kGeneration, kNonce, kRegistration})), kGeneration, kNonce)),
      "ok");
}

}  // namespace
}  // namespace lifecycle_protocol
