// The supervisor with the relay program itself: started, given a credential over its control channel,
// forwarding a client's request to the maker stand-in, recovering a media-budget refusal and reporting
// a broken stream through its diagnostic channel; the runtime's credential and media-recovery channels
// over it.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "app/account/relay_supervision/macos_responses_relay_process.hpp"
#include "app/account/relay_supervision/responses_relay_credential_channel.hpp"
#include "app/account/relay_supervision/responses_relay_media_recovery_channel.hpp"
#include "app/account/relay_supervision/testing/run_on_test_thread.hpp"
#include "foundation/concurrency/deadline.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/testing/http_test_client.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"
#include "stand_ins/maker_model_service/maker_model_service_stand_in.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
constexpr auto kProgramWaitLimit = kWaitLimit;
const std::string kProgramToken = "eyJhbGciOiJub25lIn0.eyJzdWIiOiJ1c2VyIn0.c2lnbmF0dXJl";
const std::string kProgramThread = "0f8fad5b-d9cb-469f-a165-70867728950e";
const std::string kProgramFailedTurn = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

std::string routerHost() {
  const std::string base = CT_MODEL_ROUTER_BASE_URL;
  const auto start = base.find("://") + 3;
  return base.substr(start, base.find_first_of(":/", start) - start);
}

class ResponsesRelayProgramSupervisionTest : public ::testing::Test {
 protected:
  // The relay's test build, reached through a script that maps the router's host to the stand-in; the
  // supervisor's own arguments and environment pass through unchanged.
  std::filesystem::path relayProgram() {
    const auto path = directory_.path() / "relay";
    const std::string connectTo = routerHost() + ":443:127.0.0.1:" + std::to_string(maker_.port());
    foundation::testing::writeTestFile(
        path, "#!/bin/sh\nexec /usr/bin/env -u PWD 'CORVANE_TALVO_TEST_CONNECT_TO=" + connectTo +
                  "' 'CORVANE_TALVO_TEST_CA_FILE=" + stand_ins::testCaCertificate() + "' '" +
                  foundation::testing::buildPath("CT_RELAY_PROGRAM") + "' \"$@\"\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  }

  std::shared_ptr<MacOSResponsesRelayProcess> supervisor(std::optional<std::filesystem::path> recoveryMediaDirectory = {}) {
    MacOSResponsesRelayProcessConfiguration configuration{relayProgram(), std::string(CT_MODEL_ROUTER_BASE_URL) + "/llm/v1",
                                                          "corvane-talvo", 10'000, 5'000};
    return MacOSResponsesRelayProcess::create(io_.get_executor(), clock_, std::move(configuration),
                                              std::move(recoveryMediaDirectory),
                                              [this](const ResponsesRelayDiagnosticEvidence& evidence) {
                                                const std::lock_guard lock(evidenceMutex_);
                                                evidence_.push_back(evidence.code());
                                              });
  }

  template <typename T>
  T run(boost::asio::awaitable<T> operation) {
    return testing::runOnTestThread(io_, kProgramWaitLimit, std::move(operation));
  }

  // Starts the relay and commits the maker credential; gives the relay's port.
  std::uint16_t startWithCredential(MacOSResponsesRelayProcess& relay) {
    const auto baseURL = run(relay.start([](std::int32_t) {}));
    if (!baseURL) throw std::runtime_error("relay did not start: " + baseURL.error().plainText());
    const auto epoch = run(relay.prepareCorvaneCredential(kProgramToken));
    if (!epoch || !run(relay.commitCorvaneCredential(*epoch))) throw std::runtime_error("credential not committed");
    return static_cast<std::uint16_t>(std::stoi(baseURL->substr(std::string("http://127.0.0.1:").size())));
  }

  platform::testing::HttpTestAnswer post(std::uint16_t port, const std::string& metadata, const std::string& body) {
    auto headers = platform::testing::relayRequestHeaders(kProgramToken);
    headers.emplace_back("Session-ID", kProgramThread);
    headers.emplace_back("X-Vaded-Turn-Metadata", metadata);
    return platform::testing::postHttpTestRequest(port, headers, body);
  }

  boost::asio::io_context io_;
  foundation::SystemClock clock_;
  foundation::testing::TemporaryDirectory directory_;
  stand_ins::MakerModelServiceStandIn maker_;
  std::mutex evidenceMutex_;
  std::vector<std::string> evidence_;
};

TEST_F(ResponsesRelayProgramSupervisionTest, ARequestReachesTheMakerWithItsHeadersAndStreamsEventByEvent) {
  const auto relay = supervisor();
  const auto port = startWithCredential(*relay);
  maker_.script(stand_ins::eventStreamAnswer(stand_ins::completedResponseEvents("resp_1"), 250ms));
  const auto answer = post(port, R"({"turn_id":"turn-1","thread_id":")" + kProgramThread + "\"}",
                           R"({"model":"nlm-6-astra","input":"hi"})");
  ASSERT_EQ(answer.status, 200) << answer.body << answer.failure;
  ASSERT_GE(answer.pieces.size(), 3u);
  EXPECT_GE(answer.pieces.back().first - answer.pieces.front().first, 400ms);
  const auto requests = maker_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_FALSE(requests[0].header("Authorization").has_value());
  EXPECT_EQ(requests[0].header("X-JWT-TOKEN"), "Bearer " + kProgramToken);
  EXPECT_EQ(requests[0].header("X-Service-Name"), "corvane-talvo");
  EXPECT_EQ(requests[0].header("X-Session-ID"), kProgramThread);

  const auto child = run(relay->childProcessIdentifier());
  ASSERT_TRUE(child.has_value());
  EXPECT_TRUE(run(relay->terminateChild()));
  EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(*child)));
}

TEST_F(ResponsesRelayProgramSupervisionTest, AMediaBudgetRefusalIsRecoveredThroughTheSupervisor) {
  const auto media = directory_.path() / "RecoveryMedia";
  const auto relay = supervisor(media);
  const auto port = startWithCredential(*relay);
  const std::string refusal =
      R"({"error":{"type":"invalid_request_error","code":"validation_error","message":"media inputs exceed the remaining encoded media budget after processing"}})";
  const std::string body = R"({"input":[{"type":"function_call_output","call_id":"call_1","output":[{"type":"input_image","image_url":"data:image/png;base64,iVBORw0K"}]}],"model":"nlm-6-astra"})";
  maker_.script(stand_ins::jsonAnswer(400, refusal));
  EXPECT_EQ(post(port, R"({"turn_id":")" + kProgramFailedTurn + R"(","thread_id":")" + kProgramThread + R"(","request_kind":"turn"})", body).body,
            refusal);
  const auto epoch = run(relay->beginMediaRecovery({kProgramThread, kProgramFailedTurn}));
  ASSERT_TRUE(epoch.has_value());
  EXPECT_EQ(*epoch, 1u);

  maker_.script(stand_ins::jsonAnswer(400, refusal));
  const std::string item = R"({"type":"message","role":"assistant","content":[{"type":"output_text","text":"Summary."}]})";
  maker_.script(stand_ins::eventStreamAnswer({R"({"type":"response.output_item.done","item":)" + item + "}",
                                              R"({"type":"response.completed","response":{"output":[)" + item + "]}}"}));
  const auto summary = post(port,
                            R"({"turn_id":"16fd2706-8baf-433b-82eb-8c7fada847da","thread_id":")" + kProgramThread +
                                R"(","request_kind":"compaction","compaction":{"trigger":"manual","phase":"standalone_turn"}})",
                            body);
  ASSERT_EQ(summary.status, 200) << summary.body;
  const auto index = media / kProgramThread / ("index-" + kProgramFailedTurn + ".json");
  EXPECT_NE(summary.body.find("with tool call IDs: " + index.string()), std::string::npos) << summary.body;
  EXPECT_TRUE(std::filesystem::is_regular_file(index));
  EXPECT_NE(maker_.requests().back().body.find("Tool image from call"), std::string::npos);
  EXPECT_TRUE(run(relay->terminateChild()));
}

TEST_F(ResponsesRelayProgramSupervisionTest, TheMediaRecoveryChannelOpensAndClosesAScopeUnderTheControlEpoch) {
  const auto relay = supervisor(directory_.path() / "RecoveryMedia");
  const auto port = startWithCredential(*relay);
  ResponsesRelayMediaRecoveryChannel channel(relay);
  const AgentMediaRecoveryScope scope{kProgramThread, kProgramFailedTurn};
  const AgentMediaRecoveryScope otherTurn{kProgramThread, "16fd2706-8baf-433b-82eb-8c7fada847da"};
  // No refusal recorded for the turn yet: the relay opens nothing.
  const auto early = run(channel.beginMediaRecovery(scope));
  ASSERT_FALSE(early.has_value());
  EXPECT_EQ(early.error(), "beginMediaRecovery failed on the relay's control channel: rejected(invalidCommand)");

  maker_.script(stand_ins::jsonAnswer(
      400, R"({"error":{"type":"invalid_request_error","code":"validation_error","message":"media inputs exceed the remaining encoded media budget after processing"}})"));
  post(port, R"({"turn_id":")" + kProgramFailedTurn + R"(","thread_id":")" + kProgramThread + R"(","request_kind":"turn"})",
       R"({"input":[{"type":"function_call_output","call_id":"call_1","output":[{"type":"input_image","image_url":"data:image/png;base64,iVBORw0K"}]}],"model":"nlm-6-astra"})");
  const auto epoch = run(channel.beginMediaRecovery(scope));
  ASSERT_TRUE(epoch.has_value()) << epoch.error();
  EXPECT_EQ(*epoch, 1u);  // the committed maker credential's

  // While the scope is open, only its own identity closes it; once closed, the thread has no scope.
  EXPECT_FALSE(run(channel.endMediaRecovery(otherTurn, *epoch)).has_value());
  const auto ended = run(channel.endMediaRecovery(scope, *epoch));
  EXPECT_TRUE(ended.has_value()) << ended.error();
  EXPECT_TRUE(run(channel.endMediaRecovery(otherTurn, *epoch)).has_value());
  EXPECT_TRUE(run(relay->terminateChild()));
}

TEST_F(ResponsesRelayProgramSupervisionTest, TheCredentialChannelRotatesTheCredentialTheRelayForwards) {
  const auto relay = supervisor();
  const auto baseURL = run(relay->start([](std::int32_t) {}));
  ASSERT_TRUE(baseURL) << baseURL.error().plainText();
  const auto port = static_cast<std::uint16_t>(std::stoi(baseURL->substr(std::string("http://127.0.0.1:").size())));
  ResponsesRelayCredentialChannel channel(relay);

  // A refused sign-in's rotation is aborted; the next one prepares the same epoch and commits it.
  const auto aborted = run(channel.prepareCorvaneCredential("eyJhbGciOiJub25lIn0.eyJzdWIiOiJvdGhlciJ9.c2ln"));
  ASSERT_TRUE(aborted.has_value()) << aborted.error().description;
  ASSERT_TRUE(run(channel.sendControlCommand("abortCorvane", *aborted, std::nullopt)).has_value());
  const auto prepared = run(channel.prepareCorvaneCredential(kProgramToken));
  ASSERT_TRUE(prepared.has_value()) << prepared.error().description;
  EXPECT_EQ(*prepared, *aborted);
  ASSERT_TRUE(run(channel.commitCorvaneCredential(*prepared)).has_value());

  maker_.script(stand_ins::eventStreamAnswer(stand_ins::completedResponseEvents("resp_3"), 0ms));
  ASSERT_EQ(post(port, R"({"turn_id":"turn-3"})", R"({"model":"nlm-6-astra","input":"hi"})").status, 200);
  ASSERT_EQ(maker_.requests().size(), 1u);
  EXPECT_EQ(maker_.requests()[0].header("X-JWT-TOKEN"), "Bearer " + kProgramToken);

  EXPECT_TRUE(run(channel.clearCorvaneCredential()).has_value());
  const auto unknown = run(channel.sendControlCommand("rotateEverything", *prepared, std::nullopt));
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().description, "unknown relay control command \"rotateEverything\"");
  EXPECT_TRUE(run(relay->terminateChild()));
}

TEST_F(ResponsesRelayProgramSupervisionTest, ABrokenStreamReachesTheDiagnosticHandler) {
  const auto relay = supervisor();
  const auto port = startWithCredential(*relay);
  maker_.script(stand_ins::eventStreamAnswer({R"({"type":"response.created","response":{"id":"resp_2"}})"}, 0ms,
                                             stand_ins::StandInStreamEnd::dropConnection));
  post(port, R"({"turn_id":"turn-2"})", R"({"model":"nlm-6-astra","input":"hi"})");
  const auto deadline = std::chrono::steady_clock::now() + kProgramWaitLimit;
  for (;;) {
    io_.restart();
    io_.run_for(50ms);
    const std::lock_guard lock(evidenceMutex_);
    if (!evidence_.empty() || std::chrono::steady_clock::now() > deadline) break;
  }
  const std::lock_guard lock(evidenceMutex_);
  ASSERT_EQ(evidence_.size(), 1u);
  EXPECT_EQ(evidence_.front(), "upstream_read_error");
}

}  // namespace
}  // namespace wayfern
