// A media-budget recovery of the composed runtime, with the relay's test build among the package's
// helpers (its upstream reached at the maker stand-in), the stand-in runtime scripted to refuse a turn
// for its media, compact and continue. The refused request itself is posted to the relay as the runtime
// would, so the relay has the refusal on record when the bus asks it for a recovery scope.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "app/account/credential_broker/macos_corvane_credential_broker.hpp"
#include "app/account/credential_broker/macos_corvane_credential_store.hpp"
#include "app/agent_runtime/bus/testing/media_recovery_scenario.hpp"
#include "app/runtime_composition/testing/composition_fixture.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "platform/keychain/simulated_keychain.hpp"
#include "platform/testing/http_test_client.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"
#include "stand_ins/maker_model_service/maker_model_service_stand_in.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

// The relay takes scopes only for UUID-shaped threads and turns.
const std::string kThread = "0f8fad5b-d9cb-469f-a165-70867728950e";
const std::string kRefusedTurn = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
const std::string kToken = "eyJhbGciOiJub25lIn0.eyJzdWIiOiJ1c2VyIn0.c2lnbmF0dXJl";
const std::string kImageBody =
    R"({"input":[{"type":"function_call_output","call_id":"call_1","output":[{"type":"input_image","image_url":"data:image/png;base64,iVBORw0K"}]}],"model":"nlm-6-astra"})";

std::string onThread(std::string rules) {
  for (auto at = rules.find("thread-1"); at != std::string::npos; at = rules.find("thread-1", at)) rules.replace(at, 8, kThread);
  return rules;
}

class ComposedMediaRecoveryTest : public testing::CompositionFixture {
 protected:
  ComposedMediaRecoveryTest() {
    // The relay's test build, told to reach the router's host at the maker stand-in.
    const std::string base = CT_MODEL_ROUTER_BASE_URL;
    const auto hostStart = base.find("://") + 3;
    const std::string host = base.substr(hostStart, base.find_first_of(":/", hostStart) - hostStart);
    const auto helper = resourceRoot().parent_path() / "Helpers" / "corvane-talvo-responses-relay";
    std::filesystem::create_directories(helper.parent_path());
    std::filesystem::copy_file(foundation::testing::buildPath("CT_RELAY_PROGRAM_FOR_TESTS"), helper);
    package_.listHelper(helper, "Contents/Helpers/corvane-talvo-responses-relay", "ai.corvane.talvo.responses-relay");
    // The supervisor passes the relay no test variables: its test build reads them beside itself.
    testing::writeTestFile(helper.string() + ".test-upstreams",
                           "CORVANE_TALVO_TEST_CONNECT_TO=" + host + ":443:127.0.0.1:" + std::to_string(maker_.port()) +
                               "\nCORVANE_TALVO_TEST_CA_FILE=" + stand_ins::testCaCertificate() + "\n");
    ::setenv("VADED_HOME", home().c_str(), 1);
  }

  platform::testing::HttpTestAnswer postToRelay(const std::string& metadata, const std::string& body) {
    auto headers = platform::testing::relayRequestHeaders(kToken);
    headers.emplace_back("Session-ID", kThread);
    headers.emplace_back("X-Vaded-Turn-Metadata", metadata);
    return platform::testing::postHttpTestRequest(relayPort_, headers, body);
  }

  stand_ins::MakerModelServiceStandIn maker_;
  std::uint16_t relayPort_ = 0;
};

TEST_F(ComposedMediaRecoveryTest, ARefusedTurnIsRecoveredUnderARelayScopeThatIsClosedAfterwards) {
  auto inputs = this->inputs();
  inputs.serviceBaseURL = CT_MODEL_ROUTER_BASE_URL;
  inputs.relayServiceName = "corvane-talvo";
  const auto broker = std::make_shared<MacOSCorvaneCredentialBroker>(
      io_.get_executor(), std::make_shared<MacOSCorvaneCredentialStore>(std::make_shared<platform::SimulatedKeychain>(), "recovery"),
      nullptr);
  inputs.accessTokenProvider = broker;
  auto composed = composeAgentRuntime(std::move(inputs));
  bus_ = composed.service.bus();
  ASSERT_TRUE(bus_) << composed.service.failure()->plainText();
  testing::writeTestFile(standInFile("scenario.json"),
                         onThread(R"({"rules": [)" + testing::mediaRefusedTurnRule(kRefusedTurn) + "," +
                                  std::string(testing::kThreadOneIdleRules) + "," + testing::compactionRule() + "," +
                                  testing::continuationRule() + "]}"));
  // The thread runs on the maker's service, which alone takes a recovery.
  testing::writeTestFile(home() / ConversationModelServiceStore::directoryName / (kThread + ".json"), "\"corvane\"");
  ASSERT_TRUE(await(broker->acceptCredential({kToken, std::nullopt, std::nullopt, std::nullopt})));
  const auto identity = await(bus_->start([]() -> boost::asio::awaitable<void> { co_return; }));
  ASSERT_TRUE(identity) << identity.error().plainText();
  ASSERT_TRUE(credentialSynchronized());
  std::smatch port;
  const auto launch = testing::readTestFile(standInFile("launch.json"));
  ASSERT_TRUE(std::regex_search(launch, port, std::regex(R"(model_providers\.corvane\.base_url=\\"http://127\.0\.0\.1:(\d+))")));
  relayPort_ = static_cast<std::uint16_t>(std::stoi(port[1].str()));

  // The runtime's model request of the turn, refused by the maker's service for its media.
  const std::string refusal =
      R"({"error":{"type":"invalid_request_error","code":"validation_error","message":"media inputs exceed the remaining encoded media budget after processing"}})";
  maker_.script(stand_ins::jsonAnswer(400, refusal));
  ASSERT_EQ(postToRelay(R"({"turn_id":")" + kRefusedTurn + R"(","thread_id":")" + kThread + R"(","request_kind":"turn"})", kImageBody).status, 400);

  // The turn fails in the runtime; the bus opens a scope on the relay, compacts, continues and closes it.
  const auto thread = ThreadID::initValidatingAppServerValue(kThread).value();
  const auto channel = await(bus_->openScopedDeliveryChannel(AgentRuntimeDeliveryScope::thread(thread))).value();
  const auto turn = await(bus_->startTurn(thread, foundation::readJson(R"({"input": [{"type": "text", "text": "look"}], "clientUserMessageId": "c-1"})").value(),
                                          AgentRuntimeSourceWindowArgument::notGiven(), std::nullopt, channel->id(), deadlineIn(30s)));
  ASSERT_TRUE(turn) << turn.error().diagnosticCode();
  // The continuation carries the epoch the relay opened the scope under: the committed credential's.
  EXPECT_TRUE(standInReceived(R"("responsesapiClientMetadata":{"corvane_media_recovery_epoch":"1"})"));
  EXPECT_TRUE(standInReceived(R"("method":"thread/compact/start")"));
  // The recovery's last steps cross the runtime and the relay.
  const auto route = routeOnce(thread, [](const auto& state) { return !state.mediaRecovery && state.mediaContinuationTurnID; });
  ASSERT_FALSE(route.mediaRecovery);
  EXPECT_TRUE(route.mediaContinuationTurnID);
  EXPECT_FALSE(route.lateCompactCleanup);

  // The scope is closed: a compaction the maker's service refuses for its media is no longer retried
  // with its images set aside; the refusal comes back as it is.
  maker_.script(stand_ins::jsonAnswer(400, refusal));
  maker_.script(stand_ins::eventStreamAnswer(stand_ins::completedResponseEvents("resp_c")));
  const auto compaction = postToRelay(R"({"turn_id":"16fd2706-8baf-433b-82eb-8c7fada847da","thread_id":")" + kThread +
                                          R"(","request_kind":"compaction","compaction":{"trigger":"manual","phase":"standalone_turn"}})",
                                      kImageBody);
  EXPECT_EQ(compaction.status, 400) << compaction.body;
  const auto recoveryMedia = home().parent_path() / ("RecoveryMedia-" + home().filename().string());
  EXPECT_FALSE(std::filesystem::exists(recoveryMedia / kThread / ("index-" + kRefusedTurn + ".json")));
  EXPECT_EQ(maker_.requests().back().body.find("Tool image from call"), std::string::npos);
  // The refused turn is the one failure reported; the recovery itself went through.
  const auto reports = reports_->reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].operation, "turn_execution");
}

}  // namespace
}  // namespace wayfern
