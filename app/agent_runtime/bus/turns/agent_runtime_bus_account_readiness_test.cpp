// Model work waits for a signed-in account, and failed turns reach the account and the VodiDUD model
// service, against the stand-in runtime over real pipes with real model-service records.
#include <gtest/gtest.h>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/testing/fixed_vodidud_model_service.hpp"
#include "app/agent_runtime/bus/testing/json_value.hpp"
#include "app/agent_runtime/bus/testing/scripted_corvane_account_service.hpp"
#include "app/agent_runtime/bus/testing/thread_command_fixture.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using testing::jsonValue;

constexpr std::string_view kRejectedRevision = "5f0c2a8e-3b1d-4c6f-9a7e-2d4b6c8e0f13";

// Each "turn/start" starts the next turn; each "config/read" ends the running one as failed with
// `error` (a JSON object text).
std::string failingTurnsScenario(int turns, std::string_view error) {
  std::string rules;
  for (int turn = 1; turn <= turns; ++turn) {
    const auto id = "turn-" + std::to_string(turn);
    rules += R"({"on": "request", "method": "turn/start", "times": 1, "do": [{"op": "respond"},
      {"op": "notify", "method": "turn/started", "params": {"threadId": "thread-1", "turn": {"id": ")" + id +
             R"(", "status": "inProgress"}}}]},
      {"on": "request", "method": "config/read", "times": 1, "do": [{"op": "respond"},
      {"op": "notify", "method": "turn/completed", "params": {"threadId": "thread-1", "turn": {"id": ")" + id +
             R"(", "status": "failed", "error": )" + std::string(error) + "}}}]},";
  }
  return R"({"rules": [)" + rules +
         R"({"on": "request", "method": "thread/unsubscribe", "do": [{"op": "respond", "result": {"status": "unsubscribed"}}]}]})";
}

class AgentRuntimeBusAccountTest : public testing::ThreadCommandFixture {
 protected:
  void composeWithAccount(std::string_view scenario, std::optional<AgentRuntimeBus::CorvaneAccounts> accounts,
                          std::string_view threadService = "corvane") {
    foundation::testing::writeTestFile(recordDirectory() / "thread-1.json", "\"" + std::string(threadService) + "\"");
    compose(scenario, [&](AgentRuntimeBus::Dependencies& dependencies) {
      dependencies.corvaneAccounts = std::move(accounts);
      dependencies.conversationShares.conversationModelServices = records_;
      dependencies.modelServices = vodidud_;
    });
    start();
    responses_ = openChannel(AgentRuntimeDeliveryScope::runtime());
    channel_ = openThreadChannel();
  }

  AgentRuntimeBus::CommandResult startTurn(int number) {
    return await(bus_->startTurn(
        thread_, jsonValue(R"({"input": [], "clientUserMessageId": "c-)" + std::to_string(number) + R"("})"),
        AgentRuntimeSourceWindowArgument::notGiven(), std::nullopt, channel_, deadlineIn(30s)));
  }

  // Runs one turn that the runtime ends as failed; returns once the bus has settled its completion.
  void runFailingTurn(int number) {
    const auto started = startTurn(number);
    ASSERT_TRUE(started) << started.error().diagnosticCode();
    routeOnce([](const auto& state) { return state.turn.activeTurnID.has_value(); });
    ASSERT_TRUE(await(bus_->readConfig(responses_->id(), deadlineIn(30s))));
    const auto turn = "turn-" + std::to_string(number);
    routeOnce([&](const auto& state) {
      return state.turn.lastTurnCompletion && state.turn.lastTurnCompletion->turnID.rawValue() == turn;
    });
  }

  template <typename Holds>
  static void waitUntil(Holds holds) {
    ASSERT_TRUE(foundation::testing::eventually(holds));
  }

  std::filesystem::path recordDirectory() const { return directory_.path() / "conversation-model-services"; }

  std::shared_ptr<ConversationModelServiceStore> records_ =
      ConversationModelServiceStore::create(io_.get_executor(), recordDirectory(), blocking_);
  std::shared_ptr<testing::FixedVodiDUDModelService> vodidud_ =
      std::make_shared<testing::FixedVodiDUDModelService>(VodiDUDRouteState{true, ModelService::corvane});
  AgentRuntimeBus::Channel responses_;
  AgentRuntimeDeliveryChannelID channel_;
};

struct AccountReadinessCase {
  std::string name;
  std::optional<AgentRuntimeBus::CorvaneAccounts> accounts;
  std::optional<AgentRuntimeBusFailure> failure;  // none: the turn is sent
};

class AgentRuntimeBusAccountReadinessTest : public AgentRuntimeBusAccountTest,
                                            public ::testing::WithParamInterface<AccountReadinessCase> {};

TEST_P(AgentRuntimeBusAccountReadinessTest, ATurnIsSentOnlyForASignedInAccount) {
  composeWithAccount("{}", GetParam().accounts);
  const auto answer = startTurn(1);
  if (!GetParam().failure) {
    ASSERT_TRUE(answer) << answer.error().diagnosticCode();
    EXPECT_EQ(standInReceivedCount(R"("method":"turn/start")"), 1);
    return;
  }
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), *GetParam().failure);
  EXPECT_FALSE(answer.error().requestMayHaveExecuted());
  EXPECT_EQ(standInReceivedCount(R"("method":"turn/start")"), 0);
  EXPECT_FALSE(route().turn.pendingTurnContext) << "a refused turn start leaves no pending start";
}

const auto kNoAccount = CorvaneAccountServiceFailure::credential(CorvaneCredentialFailure::unavailable());
const auto kSigningOut = CorvaneAccountServiceFailure::operationInProgress(CorvaneAccountOperation::signingOut);

INSTANTIATE_TEST_SUITE_P(
    Accounts, AgentRuntimeBusAccountReadinessTest,
    ::testing::Values(
        AccountReadinessCase{"SignedIn", std::make_shared<testing::ScriptedCorvaneAccountService>(), std::nullopt},
        AccountReadinessCase{"Unavailable", CorvaneAccountCompositionFailure::environmentConfigurationMissing(),
                             AgentRuntimeBusFailure::corvaneAccountsUnavailable(
                                 CorvaneAccountCompositionFailure::environmentConfigurationMissing())},
        AccountReadinessCase{"NoActiveAccount", std::make_shared<testing::ScriptedCorvaneAccountService>(kNoAccount),
                             AgentRuntimeBusFailure::corvaneAccount(kNoAccount)},
        AccountReadinessCase{"SigningOut", std::make_shared<testing::ScriptedCorvaneAccountService>(kSigningOut),
                             AgentRuntimeBusFailure::corvaneAccount(kSigningOut)}),
    [](const auto& testInfo) { return testInfo.param.name; });

TEST_F(AgentRuntimeBusAccountTest, AnAccountRefusalOfTheMakersServiceRefreshesTheAccountOnceAtATime) {
  const auto account = std::make_shared<testing::ScriptedCorvaneAccountService>();
  composeWithAccount(failingTurnsScenario(3, R"({"message": "NO_QUOTA_REMAINING"})"), account);
  runFailingTurn(1);
  waitUntil([&] { return account->refreshes() == 1; });
  // The refresh still runs: the next refusal starts none.
  runFailingTurn(2);
  EXPECT_EQ(account->refreshes(), 1);
  // Once it ended (on the bus, before the next turn's commands are taken), the next refusal refreshes again.
  account->endRefreshes();
  runFailingTurn(3);
  waitUntil([&] { return account->refreshes() == 2; });
  EXPECT_TRUE(vodidud_->rejections().empty());
}

TEST_F(AgentRuntimeBusAccountTest, ACredentialTheVodiDUDUpstreamRejectedReachesTheModelService) {
  const auto account = std::make_shared<testing::ScriptedCorvaneAccountService>();
  const std::string error =
      R"({"message": "unexpected status 401 Unauthorized: {\"corvaneTalvoAuthentication\":{\"credentialRevision\":\")" +
      std::string(kRejectedRevision) + R"(\",\"source\":\"vodidudUpstream\"},\"error\":{\"message\":\"refused\"}}"})";
  composeWithAccount(failingTurnsScenario(1, error), account, "vodidud");
  runFailingTurn(1);
  waitUntil([&] { return !vodidud_->rejections().empty(); });
  EXPECT_EQ(vodidud_->rejections(), std::vector<foundation::Uuid>{foundation::Uuid::parse(kRejectedRevision).value()});
  EXPECT_EQ(account->refreshes(), 0) << "a VodiDUD turn says nothing about the maker's account";
}

}  // namespace
}  // namespace wayfern
