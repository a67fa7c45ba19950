// Media-budget recovery and the encrypted reasoning repair through the relay program, against the
// maker stand-in, with the archive in a temporary directory.
#include <boost/asio/buffers_iterator.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <future>
#include <thread>

#include "foundation/crypto/sha256.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "foundation/text/base64.hpp"
#include "platform/testing/http_test_client.hpp"
#include "relay/tests/relay_process.hpp"
#include "stand_ins/maker_model_service/maker_model_service_stand_in.hpp"

namespace relay::testing {
namespace {

using foundation::testing::kWaitLimit;
using platform::testing::HttpTestAnswer;
using platform::testing::postHttpTestRequest;
using platform::testing::relayRequestHeaders;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kRecoveryThread = "0f8fad5b-d9cb-469f-a165-70867728950e";
const std::string kFailedTurn = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
const std::string kCompactionTurn = "16fd2706-8baf-433b-82eb-8c7fada847da";
const std::string kImageBytes = "\x89PNG recovery pixels";
const std::string kMediaBudgetBody =
    R"({"error":{"type":"invalid_request_error","code":"validation_error","message":"media inputs exceed the encoded media budget after processing"}})";

std::string recoveryMember() {
  return R"(,"recovery":{"thread":")" + kRecoveryThread + R"(","failedTurn":")" + kFailedTurn + "\"}";
}

struct MediaRecoveryFixture : ::testing::Test {
  foundation::testing::TemporaryDirectory temporary;
  std::string mediaDirectory = (temporary.path() / "media").string();
  stand_ins::MakerModelServiceStandIn maker;
  RelayProcess relay{{maker.port(), 0},
                     {"--upstream-base-url", makerBaseURL(), "--service-name", "corvane-talvo", "--recovery-media-dir",
                      mediaDirectory}};
  std::uint16_t port = 0;

  void SetUp() override {
    const auto ready = relay.readyWithMakerCredential();
    ASSERT_TRUE(ready.has_value());
    port = *ready;
  }

  HttpTestAnswer post(const std::string& metadata, const std::string& body, const std::string& idempotencyKey = {}) {
    auto headers = relayRequestHeaders(kMakerToken);
    headers.emplace_back("Session-ID", kRecoveryThread);
    headers.emplace_back("X-Vaded-Turn-Metadata", metadata);
    if (!idempotencyKey.empty()) headers.emplace_back("Idempotency-Key", idempotencyKey);
    return postHttpTestRequest(port, headers, body);
  }
};

std::string turnMetadata(const std::string& turn, const std::string& extra = {}) {
  return R"({"thread_id":")" + kRecoveryThread + R"(","turn_id":")" + turn + R"(","request_kind":"turn")" + extra + "}";
}
std::string compactionMetadata() {
  return R"({"thread_id":")" + kRecoveryThread + R"(","turn_id":")" + kCompactionTurn +
         R"(","request_kind":"compaction","compaction":{"trigger":"manual","phase":"standalone_turn"}})";
}

TEST_F(MediaRecoveryFixture, AMediaBudgetRefusalIsRecoveredThroughSummaryAttempts) {
  const std::string image = R"({"type":"input_image","image_url":"data:image/png;base64,)" +
                            foundation::base64Encode(kImageBytes) + "\"}";
  const std::string body = R"({"input":[{"type":"message","role":"user","content":[)" + image +
                           R"(]},{"type":"function_call_output","call_id":"call_9","output":[)" + image +
                           R"(]}],"model":"nlm-6-astra"})";
  // The refused turn passes to the agent runtime unchanged and is remembered.
  maker.script(stand_ins::jsonAnswer(400, kMediaBudgetBody));
  const auto refused = post(turnMetadata(kFailedTurn), body);
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.body, kMediaBudgetBody);
  ASSERT_EQ(relay.command(controlCommandLine(3, "beginMediaRecovery", 1, recoveryMember())), appliedAcknowledgement(3, 1));

  // Policy 0 keeps every pixel and is refused again; policy 1 turns the tool image into a reference.
  maker.script(stand_ins::jsonAnswer(400, kMediaBudgetBody));
  const std::string item = R"({"type":"message","role":"assistant","content":[{"type":"output_text","text":"Summary."}]})";
  maker.script(stand_ins::eventStreamAnswer({R"({"type":"response.output_item.done","item":)" + item + "}",
                                             R"({"type":"response.completed","response":{"output":[)" + item + "]}}"}));
  const auto summary = post(compactionMetadata(), body, "key-1");
  ASSERT_EQ(summary.status, 200) << summary.body;
  const std::string indexPath = mediaDirectory + "/" + kRecoveryThread + "/index-" + kFailedTurn + ".json";
  EXPECT_NE(summary.body.find("Summary.\\n\\n[App context recovery] Original images in input order, with tool call IDs: " +
                              indexPath),
            std::string::npos) << summary.body;

  const auto requests = maker.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].body, body);
  EXPECT_EQ(requests[1].header("Idempotency-Key"), "key-1");
  const std::string archived = mediaDirectory + "/" + kRecoveryThread + "/" + foundation::sha256Hex(kImageBytes) + ".png";
  EXPECT_NE(requests[2].body.find(R"(Tool image from call \"call_9\", output part 1. Read the original for visual details: )" +
                                  archived),
            std::string::npos) << requests[2].body;
  EXPECT_EQ(requests[2].header("Idempotency-Key"),
            foundation::sha256Hex("media-recovery:user-images:" + kCompactionTurn + ":key-1"));
  EXPECT_TRUE(fs::is_regular_file(archived));
  EXPECT_TRUE(fs::is_regular_file(indexPath));

  // A continuation under the recovery's epoch is admitted; after a new commit it is refused locally.
  const auto continued = post(turnMetadata(kFailedTurn, R"(,"corvane_media_recovery_epoch":"1")"), body);
  EXPECT_EQ(continued.status, 200);
  ASSERT_EQ(relay.command(controlCommandLine(4, "endMediaRecovery", 1, recoveryMember())), appliedAcknowledgement(4, 1));
  ASSERT_EQ(relay.command(controlCommandLine(5, "prepareCorvane", 2, R"(,"accessToken":")" + kMakerToken + "\"")), appliedAcknowledgement(5, 2));
  ASSERT_EQ(relay.command(controlCommandLine(6, "commitCorvane", 2)), appliedAcknowledgement(6, 2));
  const auto stale = post(turnMetadata(kFailedTurn, R"(,"corvane_media_recovery_epoch":"1")"), body);
  EXPECT_EQ(stale.status, 400);
  EXPECT_EQ(stale.body, "{\"error\":\"The account for automatic context recovery has changed.\"}\n");
  EXPECT_EQ(maker.requests().size(), 4u);
}

TEST_F(MediaRecoveryFixture, EveryPolicyRefusedLeavesTheLastRefusalForTheScope) {
  const std::string body = R"({"input":[{"type":"message","role":"user","content":[{"type":"input_image","image_url":"data:image/png;base64,)" +
                           foundation::base64Encode(kImageBytes) + R"("}]}],"model":"nlm-6-astra"})";
  maker.script(stand_ins::jsonAnswer(400, kMediaBudgetBody));
  EXPECT_EQ(post(turnMetadata(kFailedTurn), body).status, 400);
  ASSERT_EQ(relay.command(controlCommandLine(3, "beginMediaRecovery", 1, recoveryMember())), appliedAcknowledgement(3, 1));
  // Only a user image: policy 1 projects as policy 0 did and is skipped; policy 2 goes text only.
  maker.script(stand_ins::jsonAnswer(400, kMediaBudgetBody));
  maker.script(stand_ins::jsonAnswer(400, kMediaBudgetBody));
  EXPECT_EQ(post(compactionMetadata(), body).body, kMediaBudgetBody);
  EXPECT_EQ(maker.requests().size(), 3u);
  EXPECT_NE(maker.requests().back().body.find("User image in input item 1, content part 1."), std::string::npos);
  // Replayed without another upstream request.
  EXPECT_EQ(post(compactionMetadata(), body).body, kMediaBudgetBody);
  EXPECT_EQ(maker.requests().size(), 3u);
}

TEST_F(MediaRecoveryFixture, ARejectedReasoningItemIsRemovedAndTheRequestSentOnce) {
  const std::string refusal =
      R"({"error":{"type":"invalid_request_error","code":"invalid_encrypted_content","message":"The encrypted content for item rs_ab12 could not be verified."}})";
  maker.script(stand_ins::jsonAnswer(400, refusal));
  maker.script(stand_ins::eventStreamAnswer(stand_ins::completedResponseEvents("resp_repaired")));
  const std::string body =
      R"({"input":[{"type":"message","role":"user","content":"hi"}, {"id":"rs_ab12","type":"reasoning","encrypted_content":"x"}],"model":"nlm-6-astra"})";
  const auto answer = post(turnMetadata(kFailedTurn), body, "key-2");
  EXPECT_EQ(answer.status, 200);
  EXPECT_NE(answer.body.find("resp_repaired"), std::string::npos);
  const auto requests = maker.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].body, R"({"input":[{"type":"message","role":"user","content":"hi"}],"model":"nlm-6-astra"})");
  EXPECT_EQ(requests[1].header("Idempotency-Key"), foundation::sha256Hex("reasoning-repair:rs_ab12:key-2"));

  // A second rejection of a repaired request reaches the client unchanged.
  maker.script(stand_ins::jsonAnswer(400, refusal));
  maker.script(stand_ins::jsonAnswer(400, refusal));
  const auto twice = post(turnMetadata(kFailedTurn), body);
  EXPECT_EQ(twice.status, 400);
  EXPECT_EQ(twice.body, refusal);
  EXPECT_EQ(maker.requests().size(), 4u);
}

TEST_F(MediaRecoveryFixture, SummaryRoundTripsOfOneThreadGoUpstreamOneAfterAnother) {
  const std::string body = R"({"input":[{"type":"message","role":"user","content":"hi"}],"model":"nlm-6-astra"})";
  maker.script(stand_ins::jsonAnswer(400, kMediaBudgetBody));
  EXPECT_EQ(post(turnMetadata(kFailedTurn), body).status, 400);
  ASSERT_EQ(relay.command(controlCommandLine(3, "beginMediaRecovery", 1, recoveryMember())), appliedAcknowledgement(3, 1));
  auto slow = stand_ins::eventStreamAnswer(stand_ins::completedResponseEvents("resp_first"));
  slow.delay = 1500ms;
  maker.script(slow);
  maker.script(stand_ins::eventStreamAnswer(stand_ins::completedResponseEvents("resp_second")));
  auto first = std::async(std::launch::async, [&] { return post(compactionMetadata(), body); });
  (void)foundation::testing::eventually([&] { return maker.requests().size() >= 2; });
  ASSERT_EQ(maker.requests().size(), 2u);

  // A request waiting for the scope whose client goes away leaves the line and never goes upstream.
  namespace asio = boost::asio;
  asio::io_context io;
  asio::ip::tcp::socket leaving(io);
  leaving.connect({asio::ip::make_address("127.0.0.1"), port});
  const std::string metadata = compactionMetadata();
  asio::write(leaving, asio::buffer("POST /llm/v1/responses HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                                    "Authorization: Bearer " + kMakerToken + "\r\nX-Corvane-Talvo-Model-Service: corvane\r\n"
                                    "Session-ID: " + kRecoveryThread + "\r\nX-Vaded-Turn-Metadata: " + metadata +
                                    "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body));
  auto second = std::async(std::launch::async, [&] { return post(compactionMetadata(), body); });
  std::this_thread::sleep_for(300ms);
  leaving.close();
  EXPECT_EQ(maker.requests().size(), 2u);  // the others wait while the first round trip holds the scope

  const auto firstAnswer = first.get();
  EXPECT_EQ(firstAnswer.status, 200);
  EXPECT_NE(firstAnswer.body.find("resp_first"), std::string::npos);
  // A request left waiting would hang the test: the relay is ended in that case.
  if (second.wait_for(kWaitLimit) != std::future_status::ready) {
    ADD_FAILURE() << "the second summary request is still waiting";
    (void)relay.child().sendSignal(SIGKILL);
  }
  const auto secondAnswer = second.get();
  EXPECT_EQ(secondAnswer.status, 200);
  EXPECT_NE(secondAnswer.body.find("resp_second"), std::string::npos) << secondAnswer.body;
  EXPECT_EQ(maker.requests().size(), 3u);
}

// A continuation is admitted with the maker credential of its recovery; when another one is committed
// while its body is still arriving, it is refused before it goes upstream.
TEST_F(MediaRecoveryFixture, AContinuationWhoseCredentialChangedWhileItsBodyArrivedNeverGoesUpstream) {
  const std::string body = R"({"input":[{"type":"message","role":"user","content":"go on"}],"model":"nlm-6-astra"})";
  namespace asio = boost::asio;
  asio::io_context io;
  asio::ip::tcp::socket client(io);
  client.connect({asio::ip::make_address("127.0.0.1"), port});
  const std::string metadata = turnMetadata(kFailedTurn, R"(,"corvane_media_recovery_epoch":"1")");
  asio::write(client, asio::buffer("POST /llm/v1/responses HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                                   "Authorization: Bearer " + kMakerToken + "\r\nX-Corvane-Talvo-Model-Service: corvane\r\n"
                                   "Session-ID: " + kRecoveryThread + "\r\nX-Vaded-Turn-Metadata: " + metadata +
                                   "\r\nExpect: 100-continue\r\nConnection: close\r\nContent-Length: " +
                                   std::to_string(body.size()) + "\r\n\r\n"));
  // Admitted under epoch 1: the relay asks for the body.
  asio::streambuf received;
  asio::read_until(client, received, "\r\n\r\n");
  const std::string interim(asio::buffers_begin(received.data()), asio::buffers_end(received.data()));
  ASSERT_TRUE(interim.starts_with("HTTP/1.1 100 Continue\r\n")) << interim;
  received.consume(received.size());
  ASSERT_EQ(relay.command(controlCommandLine(3, "prepareCorvane", 2, R"(,"accessToken":")" + kMakerToken + "\"")),
            appliedAcknowledgement(3, 2));
  ASSERT_EQ(relay.command(controlCommandLine(4, "commitCorvane", 2)), appliedAcknowledgement(4, 2));

  asio::write(client, asio::buffer(body));
  boost::system::error_code end;
  asio::read(client, received, end);
  const std::string answer(asio::buffers_begin(received.data()), asio::buffers_end(received.data()));
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 400 ")) << answer;
  EXPECT_NE(answer.find("The account for automatic context recovery has changed."), std::string::npos) << answer;
  EXPECT_TRUE(maker.requests().empty()) << "the continuation went upstream under another credential";
}

}  // namespace
}  // namespace relay::testing
