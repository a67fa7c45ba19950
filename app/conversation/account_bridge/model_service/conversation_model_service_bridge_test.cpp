// The page's model-service command and state for a web item on the real bus with the stand-in runtime
// behind it and the real record store on files: the real VodiDUD model service (its sign-in program a
// scripted one, its keychain simulated, its settings the item's real file) and the real account service
// over the account service stand-in.
#include "app/conversation/account_bridge/model_service/conversation_model_service_bridge.hpp"

#include "app/conversation/account_bridge/model_service/conversation_account_page_observations.hpp"

#include <boost/asio/co_spawn.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/account/vodidud_connection/testing/login_program_package.hpp"
#include "app/conversation/account_bridge/testing/stand_in_corvane_account.hpp"
#include "app/conversation/commands/testing/commands_fixture.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/in_memory_user_defaults.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

class ConversationModelServiceBridgeTest : public testing::ConversationCommandsFixture {
 protected:
  ConversationModelServiceBridgeTest() {
    startItem("{}", [this](AgentRuntimeBus::Dependencies& dependencies) { dependencies.conversationShares.conversationModelServices = records_; });
  }
  ~ConversationModelServiceBridgeTest() override {
    onMain([this] {
      bridge_.reset();
      return 0;
    });
  }

  void composeBridge(bool signedIn) {
    account_ = testing::standInCorvaneAccount(io_.get_executor(), accountService_, nullptr, clock_, signedIn);
    if (signedIn) {
      ASSERT_TRUE(await(account_->refresh()));
    }
    login_ = MacOSVodiDUDLoginProcess::create(io_.get_executor(), clock_, package_.configuration(),
                                              [this](std::string) -> boost::asio::awaitable<bool> {
                                                authorizationOpened_ = true;
                                                co_return true;
                                              });
    service_ = VodiDUDModelServiceActor::create(
        io_.get_executor(), {item_->settings(), login_, MacOSVodiDUDCredentialStore(keychain_), vodidudBlocking_,
                             userDefaults_, clock_, [] { return 1.8e9; }, [](std::string_view, std::string) {}});
    bridge_ = std::make_unique<ConversationModelServiceBridge>(ConversationModelServiceBridge::Dependencies{
        .mainExecutor = io_.get_executor(),
        .service = service_,
        .accounts = CorvaneAccountAccess{account_},
        .pendingCreatedThread = [this] { return pending_; },
        .conversationMutationInFlight = [this] { return mutationInFlight_; },
        .requestNewConversation = [this]() -> boost::asio::awaitable<ConversationNewTaskRequestOutcome> {
          ++newConversationRequests_;
          co_return ConversationNewTaskRequestOutcome::started;
        }});
  }

  void record(std::string value) { ASSERT_TRUE(await(records_->save(std::move(value), thread_, false))); }

  // The command's result (or its failure's code as {"failure": code}).
  VadedJSONValue perform(std::string_view params, std::optional<ConversationDocumentGeneration> generation = std::nullopt) {
    auto sent = command(ConversationBridgeCommandKind::modelService, params);
    if (generation) sent.generation = *generation;
    onMain([this] {
      item_->answers.clear();
      return 0;
    });
    await([](ConversationModelServiceBridge& bridge, std::shared_ptr<testing::CommandTestItem> item,
             ConversationBridgeCommand carried) -> boost::asio::awaitable<void> {
      co_await bridge.performModelServiceCommand(std::move(item), std::move(carried));
    }(*bridge_, item_, std::move(sent)));
    return onMain([this] {
      EXPECT_EQ(item_->answers.size(), 1u);
      const auto& answer = item_->answers.at(0);
      return answer.result ? *answer.result : VadedJSONValue(VadedJSONObject{{"failure", answer.failure->code()}});
    });
  }
  std::vector<VadedJSONValue> stateMessages() {
    return onMain([this] {
      std::vector<VadedJSONValue> states;
      for (const auto& sent : item_->messages) {
        EXPECT_EQ(*sent.message.findString("type"), "modelServiceState");
        states.push_back(*sent.message.find("snapshot"));
      }
      return states;
    });
  }
  void awaitStateMessages(std::size_t count) {
    ASSERT_TRUE(foundation::testing::eventually([&] { return stateMessages().size() >= count; })) << stateMessages().size() << " state messages";
  }
  static VadedJSONValue newConversationRequired(std::string service) {
    return VadedJSONObject{{"newConversationRequired", true}, {"service", std::move(service)}};
  }
  static VadedJSONValue failed(std::string code) { return VadedJSONObject{{"operationFailed", true}, {"code", std::move(code)}}; }
  static bool member(const VadedJSONValue& snapshot, std::string_view name, const VadedJSONValue& value) {
    const auto* found = snapshot.find(name);
    return found && *found == value;
  }

  std::shared_ptr<ConversationModelServiceStore> records_ =
      ConversationModelServiceStore::create(io_.get_executor(), directory_.path() / "records", blocking_);
  stand_ins::AccountServiceStandIn accountService_;
  testing::LoginProgramPackage package_{foundation::testing::buildPath("SCRIPTED_VODIDUD_LOGIN_PATH")};
  platform::SimulatedKeychain keychain_;
  platform::InMemoryUserDefaults userDefaults_;
  foundation::BlockingExecutor vodidudBlocking_{1};
  std::shared_ptr<CorvaneAccountService> account_;
  std::shared_ptr<MacOSVodiDUDLoginProcess> login_;
  std::shared_ptr<VodiDUDModelServiceActor> service_;
  std::unique_ptr<ConversationModelServiceBridge> bridge_;
  std::optional<ConversationModelServiceBridge::PendingCreatedThread> pending_;
  bool mutationInFlight_ = false;
  int newConversationRequests_ = 0;
  std::atomic<bool> authorizationOpened_ = false;
};

TEST_F(ConversationModelServiceBridgeTest, ASnapshotOnAFreshPageAnswersTheServicesOwnStateAndStartsTheObservation) {
  composeBridge(false);
  item_->thread.reset();
  const auto snapshot = perform(R"({"action":"snapshot","extra":1})");
  EXPECT_EQ(snapshot, toJSON(await(service_->state())));
  EXPECT_TRUE(member(snapshot, "conversationServiceLocked", false));
  EXPECT_TRUE(member(snapshot, "selectedService", "corvane"));
  for (const auto* absent : {"accountID", "email", "plan", "expiresAt", "rateLimits", "requestedService"}) {
    EXPECT_EQ(snapshot.find(absent), nullptr) << absent;
  }
  awaitStateMessages(1);
  EXPECT_EQ(stateMessages()[0], snapshot);

  const auto dismissed = perform(R"({"action":"dismissGuide"})");
  EXPECT_TRUE(member(dismissed, "connectionGuideDismissed", true));
  EXPECT_EQ(userDefaults_.boolean(kConnectionGuideDismissedDefault), true);
  awaitStateMessages(2);
  EXPECT_TRUE(member(stateMessages().back(), "connectionGuideDismissed", true)) << "the observation follows the service";

  // The next document's first command observes again, for that document.
  const auto next = ConversationDocumentGeneration::random();
  onMain([this, next] {
    item_->document = next;
    item_->messages.clear();
    return 0;
  });
  (void)perform(R"({"action":"snapshot"})");
  awaitStateMessages(1);
  EXPECT_EQ(onMain([this] { return item_->messages.front().generation; }), next);
}

TEST_F(ConversationModelServiceBridgeTest, AThreadRecordedWithTheMakersServiceKeepsIt) {
  composeBridge(true);
  record("corvane");
  EXPECT_EQ(perform(R"({"action":"select","service":"vodidud"})"), newConversationRequired("vodidud"));
  const auto kept = perform(R"({"action":"select","service":"corvane"})");
  EXPECT_TRUE(member(kept, "conversationServiceLocked", true));
  EXPECT_TRUE(member(kept, "selectedService", "corvane"));
  EXPECT_EQ(kept.find("conversationServiceIssue"), nullptr);
  awaitStateMessages(2);
  EXPECT_EQ(foundation::testing::readTestFile(directory_.path() / "records" / "thread-1.json"), "\"corvane\"");
}

TEST_F(ConversationModelServiceBridgeTest, AMixedConversationIsFixedWithoutAService) {
  composeBridge(true);
  record("mixed");
  const auto snapshot = perform(R"({"action":"snapshot"})");
  EXPECT_TRUE(member(snapshot, "conversationServiceLocked", true));
  EXPECT_TRUE(member(snapshot, "conversationServiceIssue", "mixed"));
  EXPECT_TRUE(member(snapshot, "routeSynchronized", false));
  for (const std::string service : {"corvane", "vodidud"}) {
    EXPECT_EQ(perform(R"({"action":"select","service":")" + service + R"("})"), newConversationRequired(service));
  }
}

TEST_F(ConversationModelServiceBridgeTest, AThreadMadeButNotAdoptedFixesTheConversationToItsService) {
  composeBridge(true);
  item_->thread.reset();
  pending_ = ConversationModelServiceBridge::PendingCreatedThread{
      ThreadID::initValidatingAppServerValue("thread-9").value(), std::string("vodidud")};
  const auto snapshot = perform(R"({"action":"snapshot"})");
  EXPECT_TRUE(member(snapshot, "conversationServiceLocked", true));
  EXPECT_TRUE(member(snapshot, "selectedService", "vodidud"));
  EXPECT_EQ(snapshot.find("conversationServiceIssue"), nullptr);
  pending_->second.reset();
  EXPECT_TRUE(member(perform(R"({"action":"snapshot"})"), "conversationServiceIssue", "recordUnavailable"))
      << "no record of the pending thread";
}

TEST_F(ConversationModelServiceBridgeTest, AConnectionShowsItsProgressAndTheCancelEndsIt) {
  composeBridge(true);
  item_->thread.reset();
  package_.script("login", "line {\"state\":\"authorizing\",\"authorizationURL\":\"https://auth.vodidud.test/a\"}\n"
                           "sleep 60000\n");
  (void)perform(R"({"action":"snapshot"})");
  auto connecting = launch([](ConversationModelServiceBridge& bridge, std::shared_ptr<testing::CommandTestItem> item,
                              ConversationBridgeCommand carried) -> boost::asio::awaitable<void> {
    co_await bridge.performModelServiceCommand(std::move(item), std::move(carried));
  }(*bridge_, item_, command(ConversationBridgeCommandKind::modelService, R"({"action":"connect"})", "connect-1")));
  const auto shows = [this](std::string phase) {
    for (const auto& state : stateMessages()) {
      if (member(state, "phase", VadedJSONValue(phase))) return true;
    }
    return false;
  };
  ASSERT_TRUE(foundation::testing::eventually([&] { return shows("connecting"); })) << "the page follows the connection";
  ASSERT_TRUE(foundation::testing::eventually([&] { return authorizationOpened_.load(); }))
      << "the sign-in program asks the browser for the authorization page";

  auto cancel = command(ConversationBridgeCommandKind::modelService, R"({"action":"cancel"})", "cancel-1");
  await([](ConversationModelServiceBridge& bridge, std::shared_ptr<testing::CommandTestItem> item,
           ConversationBridgeCommand carried) -> boost::asio::awaitable<void> {
    co_await bridge.performModelServiceCommand(std::move(item), std::move(carried));
  }(*bridge_, item_, std::move(cancel)));
  ASSERT_EQ(connecting.wait_for(foundation::testing::kWaitLimit), std::future_status::ready);
  const auto answers = onMain([this] { return item_->answers; });
  ASSERT_EQ(answers.size(), 3u);
  for (const auto& answer : answers) ASSERT_TRUE(answer.result) << answer.requestID;
  const auto byRequest = [&](std::string_view id) {
    return std::ranges::find(answers, id, &testing::CommandAnswer::requestID)->result.value();
  };
  EXPECT_EQ(byRequest("cancel-1").find("operationFailed"), nullptr);
  EXPECT_FALSE(member(byRequest("cancel-1"), "phase", "connecting"));
  EXPECT_TRUE(member(byRequest("connect-1"), "operationFailed", true)) << foundation::writeJson(byRequest("connect-1")).value();
}

TEST_F(ConversationModelServiceBridgeTest, CommandsThatCannotRunSayWhy) {
  composeBridge(false);
  item_->thread.reset();
  EXPECT_EQ(perform(R"({"action":"disconnect"})"), failed("outcomeUnknown"));
  EXPECT_EQ(perform(R"({"action":"select"})"), failed("outcomeUnknown"));
  EXPECT_EQ(perform(R"({"action":"select","service":"other"})"), failed("outcomeUnknown"));
  EXPECT_EQ(perform(R"({"action":"selectForNewConversation","service":"vodidud","modelRouteID":""})"),
            failed("outcomeUnknown"));
  EXPECT_EQ(perform(R"({"action":"connect"})"), failed("corvaneAuthenticationRequired"));
  EXPECT_EQ(perform(R"({"action":"select","service":"vodidud"})"), failed("corvaneAuthenticationRequired"));
  EXPECT_EQ(await(service_->state()).phase, "notConnected") << "no connection was started";
  mutationInFlight_ = true;
  EXPECT_EQ(perform(R"({"action":"select","service":"corvane"})"), failed("busy"));
  EXPECT_EQ(newConversationRequests_, 0);
  awaitStateMessages(1);
}

TEST_F(ConversationModelServiceBridgeTest, AMessageTheBridgeCannotTakeIsRefusedAndStartsNothing) {
  composeBridge(false);
  const VadedJSONValue invalid = VadedJSONObject{{"failure", "invalidBridgeMessage"}};
  EXPECT_EQ(perform(R"({"action":"snapshot"})", ConversationDocumentGeneration::random()), invalid);
  EXPECT_EQ(perform(R"({"action":3})"), invalid);
  EXPECT_EQ(perform(R"(["snapshot"])"), invalid);
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(stateMessages().empty());
}

// The product-state observations, as the page bridge drives them; here only what they were asked.
class RecordingObservations final : public ConversationPageObservations {
 public:
  boost::asio::awaitable<void> cancelAndWait() override {
    calls.push_back("cancelAndWait");
    co_return;
  }
  void cancel() override { calls.push_back("cancel"); }
  boost::asio::awaitable<bool> deliverModelCatalogState(ConversationDocumentGeneration) override {
    calls.push_back("deliverModelCatalogState");
    co_return true;
  }
  void start(ConversationDocumentGeneration) override { calls.push_back("start"); }
  std::vector<std::string> calls;
};

TEST_F(ConversationModelServiceBridgeTest, ThePromptAndModelServiceObservationsStartAndEndWithThePagesOthers) {
  composeBridge(false);
  auto coordinator = std::make_shared<ScreenCapturePermissionPromptCoordinator>(io_.get_executor());
  auto prompts = std::make_shared<ConversationScreenCapturePrompts>(io_.get_executor(), coordinator);
  auto inner = std::make_shared<RecordingObservations>();
  std::shared_ptr<ConversationModelServiceBridge> modelService = std::move(bridge_);
  auto observations = std::make_shared<ConversationAccountPageObservations>(inner, modelService, prompts, item_);
  const AgentRuntimeGeneration generation{foundation::Uuid::random()};
  const auto raise = [&](std::string turn) {
    boost::asio::co_spawn(
        io_, coordinator->awaitPromptOutcome({generation, thread_, AgentTurnID::initValidatingAppServerValue(turn).value()}),
        [](std::exception_ptr, ScreenCapturePermissionPromptOutcome) {});
  };
  const auto messageCount = [&] { return onMain([this] { return item_->messages.size(); }); };
  const auto awaitMessages = [&](std::size_t count) {
    (void)foundation::testing::eventually([&] { return messageCount() >= count; });
    ASSERT_EQ(messageCount(), count);
  };

  onMain([&] {
    observations->start(*item_->document);
    return 0;
  });
  awaitMessages(1);  // the thread's prompts, none yet
  await([](std::shared_ptr<ConversationModelServiceBridge> bridge, std::shared_ptr<testing::CommandTestItem> item,
           ConversationBridgeCommand carried) -> boost::asio::awaitable<void> {
    co_await bridge->performModelServiceCommand(std::move(item), std::move(carried));
  }(modelService, item_, command(ConversationBridgeCommandKind::modelService, R"({"action":"snapshot"})")));
  awaitMessages(2);  // the model-service observation's first snapshot
  raise("turn-a");
  awaitMessages(3);

  await(observations->cancelAndWait());
  EXPECT_EQ(inner->calls, (std::vector<std::string>{"start", "cancelAndWait"}));
  raise("turn-b");
  await(service_->dismissConnectionGuide());
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(messageCount(), 3u) << "neither observation runs after the common cancellation";

  onMain([&] {
    observations->start(*item_->document);
    return 0;
  });
  awaitMessages(4);
  EXPECT_EQ(onMain([this] { return item_->messages.back().message.find("prompts")->ifArray()->size(); }), 2u);
  await(coordinator->cancelAllPrompts());  // the waiting turns end before the coordinator goes
  onMain([&] {
    observations.reset();
    modelService.reset();
    prompts.reset();
    return 0;
  });
}

}  // namespace
}  // namespace wayfern
