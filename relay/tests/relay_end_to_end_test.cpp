// The relay program against the stand-ins: real processes, pipes, loopback HTTP and HTTPS.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <future>
#include <thread>

#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/sanitizer_environment.hpp"
#include "relay/tests/relay_fixture.hpp"
#include "stand_ins/session_keeper/kept_program.hpp"

namespace relay::testing {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;

int runToExit(const std::vector<std::string>& arguments, std::string* output = nullptr, std::string* errors = nullptr,
              std::vector<std::string> environment = {}) {
  environment.emplace_back("PATH=/usr/bin:/bin");
  auto child = platform::ChildProcess::spawn(foundation::testing::buildPath("CT_RELAY_PROGRAM"), arguments, environment);
  EXPECT_TRUE(child.has_value());
  foundation::testing::PipeReader out(child->standardOutput());
  foundation::testing::PipeReader err(child->standardError());
  if (output != nullptr) *output = out.readToEnd().value_or("");
  if (errors != nullptr) *errors = err.readToEnd().value_or("");
  const auto end = child->waitForExit(kWaitLimit);
  return end && *end ? (*end)->status : -1;
}

TEST(RelayProgram, VersionAndStartUpFailures) {
  std::string output;
  std::string errors;
  EXPECT_EQ(runToExit({"-version"}, &output), 0);
  EXPECT_EQ(output, "corvane-talvo-responses-relay 1.4.5\n");
  const std::vector<std::pair<std::vector<std::string>, std::string>> failures = {
      {{"-version", "-service-name", "corvane-talvo"}, "responses-relay: version cannot be combined with server arguments\n"},
      {{"-service-name", "corvane-talvo", "-upstream-base-url", makerBaseURL() + "/"},
       "responses-relay: unsupported upstream and service identity pair\n"},
      {{"-service-name", "corvane-talvo ", "-upstream-base-url", makerBaseURL()},
       "responses-relay: unsupported upstream and service identity pair\n"},
      {{"--service-name", "corvane-talvo", "--upstream-base-url", makerBaseURL(), "extra"},
       "responses-relay: positional arguments are not supported\n"},
  };
  for (const auto& [arguments, expected] : failures) {
    EXPECT_EQ(runToExit(arguments, &output, &errors), 1);
    EXPECT_EQ(output, "");
    EXPECT_EQ(errors, expected);
  }
  EXPECT_EQ(runToExit({"-help"}, &output, &errors), 1);
  EXPECT_TRUE(errors.ends_with("responses-relay: flag: help requested\n")) << errors;
  // A starter that names no process as the relay's parent is told so.
  for (const std::string named : {"", "12x", "1", "-5"}) {
    EXPECT_EQ(runToExit({"--service-name", "corvane-talvo", "--upstream-base-url", makerBaseURL()}, &output, &errors,
                        {"CORVANE_TALVO_PARENT_PID=" + named}),
              1)
        << named;
    EXPECT_EQ(output, "");
    EXPECT_EQ(errors, "responses-relay: CORVANE_TALVO_PARENT_PID \"" + named +
                          "\" is not a process id: the starter names its own process id there\n");
  }
}

TEST_F(RelayFixture, MakerRequestCarriesTheMakerHeadersAndStreamsEventByEvent) {
  maker.script(stand_ins::eventStreamAnswer(stand_ins::completedResponseEvents("resp_1"), 300ms));
  auto headers = relayRequestHeaders(kMakerToken);
  headers.emplace_back("Session-ID", "thread-1");
  headers.emplace_back("X-Vaded-Turn-Metadata", R"({"turn_id":"turn-7","thread_id":"thread-1"})");
  headers.emplace_back("X-Client-Name", "spoofed");
  headers.emplace_back("Accept-Encoding", "gzip");
  const HttpTestAnswer answer = postHttpTestRequest(port, headers, kModelBody);
  ASSERT_EQ(answer.status, 200) << answer.body << answer.failure;
  EXPECT_EQ(answer.header("Content-Type"), "text/event-stream");
  ASSERT_GE(answer.pieces.size(), 3u) << answer.failure;
  // Each event reached the client on its own, as the service sent it, not at the end.
  EXPECT_EQ(answer.pieces.front().second, "data: " + stand_ins::completedResponseEvents("resp_1").front() + "\n\n");
  EXPECT_GE(answer.pieces.back().first - answer.pieces.front().first, 450ms);
  const auto requests = maker.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& received = requests.front();
  EXPECT_EQ(received.target, "/llm/v1/responses");
  EXPECT_EQ(received.body, kModelBody);
  EXPECT_FALSE(received.header("Authorization").has_value());
  EXPECT_FALSE(received.header("Accept-Encoding").has_value());
  EXPECT_FALSE(received.header("X-Corvane-Talvo-Model-Service").has_value());
  EXPECT_EQ(received.header("X-JWT-TOKEN"), "Bearer " + kMakerToken);
  EXPECT_EQ(received.header("X-Service-Name"), "corvane-talvo");
  EXPECT_EQ(received.header("X-Client-Name"), "corvane_talvo_mac");
  EXPECT_EQ(received.header("X-Session-ID"), "thread-1");
  EXPECT_EQ(received.header("X-Turn-ID"), "turn-7");
  EXPECT_EQ(received.header("Session-ID"), "thread-1");
  EXPECT_EQ(received.header("Host"), hostOf(CT_MODEL_ROUTER_BASE_URL));
}

TEST_F(RelayFixture, LocalErrorsAnswerBeforeAnythingGoesUpstream) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string method = "POST";
    std::string target = "/llm/v1/responses";
    std::optional<std::uint64_t> declaredLength = std::nullopt;
    int status;
    std::string error;
  };
  auto withExtra = [](std::vector<std::pair<std::string, std::string>> headers, std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return headers;
  };
  const std::vector<Case> cases = {
      {"get", relayRequestHeaders(kMakerToken), kModelBody, "GET", "/llm/v1/responses", {}, 405, "method not allowed"},
      {"trailing slash", relayRequestHeaders(kMakerToken), kModelBody, "POST", "/llm/v1/responses/", {}, 404, "route not found"},
      {"query", relayRequestHeaders(kMakerToken), kModelBody, "POST", "/llm/v1/responses?a=1", {}, 404, "route not found"},
      {"too large", relayRequestHeaders(kMakerToken), "", "POST", "/llm/v1/responses", 134217729, 413, "request body too large"},
      {"not json", {{"Content-Type", "text/plain"}, {"Authorization", "Bearer " + kMakerToken}}, kModelBody, "POST",
       "/llm/v1/responses", {}, 415, "application/json required"},
      {"lower-case bearer", {{"Content-Type", "application/json"}, {"Authorization", "bearer " + kMakerToken}}, kModelBody,
       "POST", "/llm/v1/responses", {}, 401, "valid bearer JWT required"},
      {"api key", withExtra(relayRequestHeaders(kMakerToken), "X-API-Key", ""), kModelBody, "POST", "/llm/v1/responses", {}, 400,
       "conflicting authentication credentials"},
      {"unknown token", relayRequestHeaders("a.b.c", "bogus"), kModelBody, "POST", "/llm/v1/responses", {}, 401,
       "accountIdentityRejected"},
      {"bogus service", relayRequestHeaders(kMakerToken, "bogus"), kModelBody, "POST", "/llm/v1/responses", {}, 400,
       "conversationServiceUnresolved"},
      {"vodidud not connected", relayRequestHeaders(kMakerToken, "vodidud"), kModelBody, "POST", "/llm/v1/responses", {}, 503,
       "vodiDUDNotConnected"},
      {"no model", relayRequestHeaders(kMakerToken), R"({"model":""})", "POST", "/llm/v1/responses", {}, 400, "invalid model request"},
      {"gzip", withExtra(relayRequestHeaders(kMakerToken), "Content-Encoding", "gzip"), kModelBody, "POST", "/llm/v1/responses", {},
       415, "request content encoding unsupported"},
      {"header too large", withExtra(relayRequestHeaders(kMakerToken), "X-Padding", std::string(70000, 'p')), kModelBody, "POST",
       "/llm/v1/responses", {}, 431, "request header too large"},
      {"search without declaration", relayRequestHeaders(kMakerToken),
       R"({"model":"deepseek-flash","tools":[{"type":"web_search"}]})", "POST", "/llm/v1/responses", {}, 400,
       "search capability adaptation failed: dynamicSearchDeclarationMissing"},
  };
  for (const auto& testCase : cases) {
    const HttpTestAnswer answer = postHttpTestRequest(port, testCase.headers, testCase.body, testCase.method, testCase.target,
                                           testCase.declaredLength);
    EXPECT_EQ(answer.status, testCase.status) << testCase.name;
    EXPECT_EQ(answer.body, R"({"error":")" + testCase.error + "\"}\n") << testCase.name;
    EXPECT_EQ(answer.header("Cache-Control"), "no-store") << testCase.name;
  }
  EXPECT_TRUE(maker.requests().empty());
}

TEST_F(RelayFixture, TruncatedAndStalledRequestsAreRefusedOrDropped) {
  namespace asio = boost::asio;
  asio::io_context io;
  // A body cut short by the client's end of sending.
  asio::ip::tcp::socket truncated(io);
  truncated.connect({asio::ip::make_address("127.0.0.1"), port});
  std::string request = "POST /llm/v1/responses HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                        "Authorization: Bearer " + kMakerToken + "\r\nX-Corvane-Talvo-Model-Service: corvane\r\n"
                        "Content-Length: 100\r\n\r\n{\"model\":";
  asio::write(truncated, asio::buffer(request));
  truncated.shutdown(asio::ip::tcp::socket::shutdown_send);
  boost::beast::flat_buffer buffer;
  boost::beast::http::response<boost::beast::http::string_body> answer;
  boost::beast::http::read(truncated, buffer, answer);
  EXPECT_EQ(answer.result_int(), 400u);
  EXPECT_EQ(answer.body(), "{\"error\":\"request length mismatch\"}\n");
  // A header that never ends: the relay gives up after its header time-out.
  asio::ip::tcp::socket stalled(io);
  stalled.connect({asio::ip::make_address("127.0.0.1"), port});
  asio::write(stalled, asio::buffer(std::string("POST /llm/v1/responses HTTP/1.1\r\nHost: x\r\n")));
  const auto started = std::chrono::steady_clock::now();
  char byte;
  boost::system::error_code error;
  stalled.read_some(asio::buffer(&byte, 1), error);
  EXPECT_EQ(error, asio::error::eof);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 4s);
  EXPECT_TRUE(maker.requests().empty());
}

TEST_F(RelayFixture, ALargestRequestHoldsTheWholeBodyBudgetWhileItIsRead) {
  namespace asio = boost::asio;
  asio::io_context io;
  asio::ip::tcp::socket largest(io);
  largest.connect({asio::ip::make_address("127.0.0.1"), port});
  const std::string header = "POST /llm/v1/responses HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                             "Authorization: Bearer " + kMakerToken + "\r\nX-Corvane-Talvo-Model-Service: corvane\r\n"
                             "Content-Length: 134217728\r\n\r\n{\"model\":\"nlm-6-astra\",\"input\":\"";
  asio::write(largest, asio::buffer(header));
  HttpTestAnswer refused;
  const auto answersWith = [&](HttpTestAnswer& answer, int status) {
    return foundation::testing::eventually(
        [&] { return (answer = postHttpTestRequest(port, relayRequestHeaders(kMakerToken), kModelBody)).status == status; },
        kWaitLimit, 20ms);
  };
  (void)answersWith(refused, 503);
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(refused.body, "{\"error\":\"relay body capacity exhausted\"}\n");
  // Once the large request is gone, its reservation is released.
  largest.close();
  HttpTestAnswer admitted;
  (void)answersWith(admitted, 200);
  EXPECT_EQ(admitted.status, 200);
}

TEST_F(RelayFixture, WebSearchToolIsAdaptedForARouteWithoutNativeSearch) {
  const std::string body =
      R"({"model":"deepseek-flash","tools":[{"type":"web_search"},{"type":"namespace","name":"corvane_talvo_web","tools":[{"type":"function","name":"run"}]},{"type":"web_search"},{"type":"function","name":"x"}]})";
  const HttpTestAnswer answer = postHttpTestRequest(port, relayRequestHeaders(kMakerToken), body);
  EXPECT_EQ(answer.status, 200) << answer.body;
  ASSERT_EQ(maker.requests().size(), 1u);
  EXPECT_EQ(maker.requests().front().body,
            R"({"model":"deepseek-flash","tools":[{"type":"namespace","name":"corvane_talvo_web","tools":[{"type":"function","name":"run"}]},{"type":"function","name":"x"}]})");
}

TEST_F(RelayFixture, VodiDUDRequestCarriesTheUsersCredentialAndAnAliasedModel) {
  connectVodiDUD();
  auto headers = relayRequestHeaders(kMakerToken, "vodidud");
  headers.emplace_back("Cookie", "a=b");
  headers.emplace_back("Session-ID", "thread-1");
  const HttpTestAnswer answer = postHttpTestRequest(port, headers, R"({"model":"dovuve/nlm-5.5","input":"hi"})");
  EXPECT_EQ(answer.status, 200) << answer.body;
  const auto requests = vodiDUD.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& received = requests.front();
  EXPECT_EQ(received.target, "/backend-api/vaded/responses");
  EXPECT_EQ(received.body, R"({"input":"hi","model":"nlm-5.5"})");
  EXPECT_EQ(received.header("Authorization"), "Bearer " + kVodiDUDToken);
  EXPECT_EQ(received.header("VodiDUD-Account-Id"), "acc-1");
  EXPECT_FALSE(received.header("Cookie").has_value());
  EXPECT_FALSE(received.header("X-JWT-TOKEN").has_value());
  EXPECT_EQ(received.header("Session-ID"), "thread-1");
}

TEST_F(RelayFixture, VodiDUDRejectionIsAnnotatedWithTheCredentialRevision) {
  connectVodiDUD();
  {
    const std::lock_guard lock(vodiDUDMutex);
    vodiDUDAnswer = stand_ins::jsonAnswer(401, std::string(20000, 'x'));
  }
  const HttpTestAnswer answer = postHttpTestRequest(port, relayRequestHeaders(kMakerToken, "vodidud"), kModelBody);
  EXPECT_EQ(answer.status, 401);
  EXPECT_EQ(answer.header("Content-Type"), "application/json");
  EXPECT_NE(answer.body.find(R"("corvaneTalvoAuthentication":{"credentialRevision":")" + kRevision +
                             R"(","source":"vodidudUpstream"},"upstreamBody":")" + std::string(16384, 'x') +
                             R"(","upstreamBodyTruncated":true,"upstreamBodyReadFailed":false})"),
            std::string::npos)
      << answer.body.substr(0, 300);
  EXPECT_NE(answer.body.find(R"({"error":{"code":"authentication_error","message":"{\"message\":\"VodiDUD authentication rejected. Reconnect VodiDUD.\")"),
            std::string::npos);
}

TEST_F(RelayFixture, TheThirtyThirdConcurrentRequestIsRefusedAtOnce) {
  for (int i = 0; i < 40; ++i) {
    maker.script(stand_ins::eventStreamAnswer({R"({"type":"response.created"})"}, 0ms, stand_ins::StandInStreamEnd::stall));
  }
  std::vector<std::future<HttpTestAnswer>> slow;
  for (int i = 0; i < 32; ++i) {
    slow.push_back(std::async(std::launch::async, [this] { return postHttpTestRequest(port, relayRequestHeaders(kMakerToken), kModelBody); }));
  }
  (void)foundation::testing::eventually([&] { return maker.requests().size() >= 32; }, kWaitLimit, 50ms);
  ASSERT_EQ(maker.requests().size(), 32u);
  const auto started = std::chrono::steady_clock::now();
  const HttpTestAnswer refused = postHttpTestRequest(port, relayRequestHeaders(kMakerToken), kModelBody);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(refused.body, "{\"error\":\"relay capacity exhausted\"}\n");
  // Ending the relay cuts the stalled answers.
  ASSERT_TRUE(relay.child().sendSignal(SIGTERM).has_value());
  for (auto& request : slow) EXPECT_EQ(request.get().status, 200);
  const auto end = relay.child().waitForExit(kWaitLimit);
  ASSERT_TRUE(end && *end);
  EXPECT_EQ((*end)->status, 1);  // the graceful stop ran out of time
}

TEST_F(RelayFixture, AStopLetsAStreamedAnswerFinishAndEndsAsSoonAsItHas) {
  maker.script(stand_ins::eventStreamAnswer(stand_ins::completedResponseEvents("resp_stop"), 200ms));
  auto streamed = std::async(std::launch::async, [this] { return postHttpTestRequest(port, relayRequestHeaders(kMakerToken), kModelBody); });
  (void)foundation::testing::eventually([&] { return !maker.requests().empty(); });
  ASSERT_EQ(maker.requests().size(), 1u);
  const auto stopped = std::chrono::steady_clock::now();
  ASSERT_TRUE(relay.child().sendSignal(SIGTERM).has_value());
  const HttpTestAnswer answer = streamed.get();
  EXPECT_EQ(answer.status, 200);
  EXPECT_TRUE(answer.failure.empty()) << answer.failure;
  EXPECT_NE(answer.body.find("resp_stop"), std::string::npos);
  const auto end = relay.child().waitForExit(kWaitLimit);
  ASSERT_TRUE(end && *end);
  EXPECT_EQ(**end, (platform::ChildTermination{platform::ChildTermination::Kind::exited, 0}));
  // Well inside the graceful stop's two seconds: the stop goes on when the last connection ends.
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, 1500ms);
}

TEST_F(RelayFixture, AnUnreachableUpstreamGivesTheTransportErrorAnswer) {
  connectVodiDUD();
  RelayProcess unreachable{{1, 1}};
  const auto ready = unreachable.readiness();
  ASSERT_TRUE(ready);
  unreachable.command(controlCommandLine(1, "prepareCorvane", 1, R"(,"accessToken":")" + kMakerToken + "\""));
  const HttpTestAnswer answer = postHttpTestRequest(*ready, relayRequestHeaders(kMakerToken), kModelBody);
  EXPECT_EQ(answer.status, 502);
  EXPECT_TRUE(answer.body.starts_with(R"({"error":"upstream transport failed: )")) << answer.body;
  EXPECT_NE(answer.body.find(R"("corvaneTalvoTransport":{"source":"responsesRelay","service":"corvane","upstream":")" +
                             makerBaseURL() + "/responses\""),
            std::string::npos)
      << answer.body;
  EXPECT_EQ(answer.body.find(kMakerToken), std::string::npos);
}

TEST_F(RelayFixture, ADroppedStreamCutsTheClientsConnection) {
  maker.script(stand_ins::eventStreamAnswer({R"({"type":"response.created"})"}, 0ms,
                                            stand_ins::StandInStreamEnd::dropConnection));
  const HttpTestAnswer answer = postHttpTestRequest(port, relayRequestHeaders(kMakerToken), kModelBody);
  EXPECT_EQ(answer.status, 200);
  EXPECT_FALSE(answer.failure.empty());  // no terminating chunk
}

TEST_F(RelayFixture, BusinessFailuresReachTheClientInTheirFixedForms) {
  maker.script(stand_ins::jsonAnswer(200, R"({"code":750,"msg":"The server is busy."})"));
  const HttpTestAnswer busy = postHttpTestRequest(port, relayRequestHeaders(kMakerToken), kModelBody);
  EXPECT_EQ(busy.status, 503);
  EXPECT_EQ(busy.header("X-Corvane-Original-Status"), "200");
  EXPECT_EQ(busy.body, R"({"code":750,"msg":"The server is busy."})");

  const std::string large = R"({"code":1001,"message":"x","pad":")" + std::string(70000, 'p') + "\"}";
  maker.script(stand_ins::jsonAnswer(402, large));
  const HttpTestAnswer uninspected = postHttpTestRequest(port, relayRequestHeaders(kMakerToken), kModelBody);
  EXPECT_EQ(uninspected.status, 402);
  EXPECT_EQ(uninspected.body, large);

  maker.script(stand_ins::eventStreamAnswer({R"({"type":"response.created"})", R"({"type":"error","code":"1001","message":"bad"})"}));
  const HttpTestAnswer stream = postHttpTestRequest(port, relayRequestHeaders(kMakerToken), kModelBody);
  EXPECT_EQ(stream.status, 200);
  EXPECT_NE(stream.body.find(R"("response":{"error":{"code":"invalid_prompt")"), std::string::npos) << stream.body;
  EXPECT_TRUE(stream.body.starts_with("data: {\"type\":\"response.created\"}\n\n")) << stream.body;
}

TEST_F(RelayFixture, AbnormalEndsWriteOneDiagnosticLineEach) {
  const std::string prefix = "corvane-talvo-relay-diagnostic: ";
  auto headers = relayRequestHeaders(kMakerToken);
  headers.emplace_back("Session-ID", "thread-9");
  headers.emplace_back("X-Request-ID", "req/1:a.b-c_d");
  // A completed stream writes nothing; the dropped one after it writes the first line.
  maker.script(stand_ins::eventStreamAnswer(stand_ins::completedResponseEvents("resp_ok")));
  EXPECT_EQ(postHttpTestRequest(port, headers, kModelBody).status, 200);
  maker.script(stand_ins::eventStreamAnswer({R"({"type":"response.created","response":{"id":"resp_drop"}})"}, 0ms,
                                            stand_ins::StandInStreamEnd::dropConnection));
  postHttpTestRequest(port, headers, kModelBody);
  const auto dropped = relay.errors().readLine(10s);
  ASSERT_TRUE(dropped.has_value());
  ASSERT_TRUE(dropped->starts_with(prefix)) << *dropped;
  for (const std::string member : {R"("kind":"request")", R"("service":"corvane")", R"("threadId":"thread-9")",
                                   R"("clientRequestId":"req/1:a.b-c_d")", R"("responseId":"resp_drop")",
                                   R"("model":"nlm-6-astra")", R"("reasoningEffort":"low")", R"("phase":"response_stream")",
                                   R"("outcome":"upstream_read_error")", R"("httpStatus":200)", R"("terminalObserved":false)"}) {
    EXPECT_NE(dropped->find(member), std::string::npos) << member << " in " << *dropped;
  }
  EXPECT_EQ(dropped->find(kMakerToken), std::string::npos);

  maker.script(stand_ins::eventStreamAnswer(
      {R"({"type":"response.failed","response":{"id":"resp_f","error":{"code":"rate_limit","message":"slow <down> & retry"}}})"}));
  postHttpTestRequest(port, headers, kModelBody);
  const auto failed = relay.errors().readLine(10s);
  ASSERT_TRUE(failed.has_value());
  for (const std::string member : {R"("outcome":"upstream_error_event")", R"("terminalEventType":"response.failed")",
                                   R"("upstreamErrorCode":"rate_limit")",
                                   R"("upstreamErrorMessage":"slow \u003cdown\u003e \u0026 retry")"}) {
    EXPECT_NE(failed->find(member), std::string::npos) << member << " in " << *failed;
  }
}

TEST_F(RelayFixture, ClosedControlChannelRefusesEveryRequest) {
  relay.child().closeStandardInput();
  const auto refused = [&] {
    return postHttpTestRequest(port, relayRequestHeaders(kMakerToken), kModelBody).status == 401;
  };
  (void)foundation::testing::eventually(refused, kWaitLimit, 20ms);
  const HttpTestAnswer answer = postHttpTestRequest(port, relayRequestHeaders(kMakerToken), kModelBody);
  EXPECT_EQ(answer.status, 401);
  EXPECT_EQ(answer.body, "{\"error\":\"accountIdentityRejected\"}\n");
  ASSERT_TRUE(relay.child().sendSignal(SIGTERM).has_value());
  const auto end = relay.child().waitForExit(kWaitLimit);
  ASSERT_TRUE(end && *end);
  EXPECT_EQ(**end, (platform::ChildTermination{platform::ChildTermination::Kind::exited, 0}));
}

// Whether the process has ended (gone, or a zombie nobody has reaped yet).
bool processEnded(const std::string& processID) {
  std::ifstream status("/proc/" + processID + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("State:")) return line.find('Z') != std::string::npos;
  }
  return true;
}

// A shell that starts the relay in the background naming itself its parent, as the application does, prints
// the relay's process id and then runs `then`.
struct ShellParent {
  std::expected<platform::ChildProcess, platform::ChildProcessFailure> shell;
  std::optional<std::string> relayID;

  explicit ShellParent(const std::string& then)
      : shell(platform::ChildProcess::spawn(
            "/bin/sh",
            {"-c", "CORVANE_TALVO_PARENT_PID=$$ \"$0\" --upstream-base-url \"$1\" --service-name corvane-talvo </dev/null >/dev/null 2>&1 & echo $!" + then,
             foundation::testing::buildPath("CT_RELAY_PROGRAM"), makerBaseURL()},
            {"PATH=/usr/bin:/bin"})) {
    if (shell) relayID = foundation::testing::PipeReader(shell->standardOutput()).readLine();
  }
};

TEST(RelayProgram, EndsWhenItsParentGoes) {
  ShellParent started("; wait");
  auto& parent = started.shell;
  ASSERT_TRUE(parent.has_value());
  const auto& relayID = started.relayID;
  ASSERT_TRUE(relayID.has_value());
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(parent->sendSignal(SIGKILL).has_value());
  auto ended = [&] { return processEnded(*relayID); };
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (!ended() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(ended());
}

TEST(RelayProgram, EndsWhenItsParentWentBeforeItsWatchBegan) {
  // The shell ends at once: the relay finds itself handed to another process as it starts.
  ShellParent started("");
  ASSERT_TRUE(started.shell.has_value());
  const auto& relayID = started.relayID;
  ASSERT_TRUE(relayID.has_value());
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (!processEnded(*relayID) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(processEnded(*relayID));
}

// Under a session keeper that adopts orphans, as systemd --user does, a relay whose parent ends is handed
// to the keeper rather than to init, before its watch began or after.
TEST(RelayProgram, EndsWhenItsParentGoesUnderASubreaper) {
  for (const auto parentEnd : {stand_ins::ParentEnd::beforeTheProgramRuns, stand_ins::ParentEnd::whenKilled}) {
    SCOPED_TRACE(stand_ins::describe(parentEnd));
    auto keeper = platform::ChildProcess::spawn(
        stand_ins::sessionKeeperPath(),
        stand_ins::underSessionKeeper(parentEnd, foundation::testing::buildPath("CT_RELAY_PROGRAM"),
                                      {"--upstream-base-url", makerBaseURL(), "--service-name", "corvane-talvo"}),
        platform::withSanitizerEnvironment({"PATH=/usr/bin:/bin"}));
    ASSERT_TRUE(keeper.has_value());
    foundation::testing::PipeReader output(keeper->standardOutput());
    const auto kept = stand_ins::keptProcesses(output.readLine());
    ASSERT_TRUE(kept.has_value());
    const auto readiness = output.readLine();
    ASSERT_TRUE(readiness.has_value());
    if (parentEnd == stand_ins::ParentEnd::whenKilled) {
      const auto address = readiness->find("127.0.0.1:");
      ASSERT_NE(address, std::string::npos) << *readiness;
      // An answer comes from the relay's loop, which runs once the watch has begun.
      const auto port = static_cast<std::uint16_t>(std::stoi(readiness->substr(address + 10)));
      const HttpTestAnswer answer = postHttpTestRequest(port, {}, kModelBody);
      EXPECT_NE(answer.status, 0) << answer.failure;
      ASSERT_TRUE(stand_ins::killKeptParent(*kept));
    }
    // The keeper ends once the relay has, with its status.
    const auto end = keeper->waitForExit(kWaitLimit);
    ASSERT_TRUE(end && *end);
    EXPECT_EQ(**end, (platform::ChildTermination{platform::ChildTermination::Kind::exited, 0}));
  }
}

}  // namespace
}  // namespace relay::testing
