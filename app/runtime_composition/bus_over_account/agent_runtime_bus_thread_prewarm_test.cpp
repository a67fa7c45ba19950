// Thread prewarm against the stand-in runtime: one background start per directory shared by its
// owners, adoption by the first message, deletion of threads nobody adopted (also after a late
// answer), freshness on the bus's clock, and the history entry held back until adoption.
#include <gtest/gtest.h>

#include <mutex>

#include "app/account/credential_broker/macos_corvane_credential_broker.hpp"
#include "app/account/credential_broker/macos_corvane_credential_store.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/testing/json_value.hpp"
#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/keychain/simulated_keychain.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using testing::jsonValue;
using Evidence = AgentRuntimeConversationListChangeEvidence;

// The runtime's creation time of a thread made now, in seconds since 1970 to the millisecond.
std::string createdNow() {
  const auto millisecondsSinceEpoch =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return std::to_string(millisecondsSinceEpoch / 1'000) + "." + std::to_string(1'000 + millisecondsSinceEpoch % 1'000).substr(1);
}

// A "thread/start" answered once with `thread`, announced first by "thread/started".
std::string prewarmStartRule(std::string_view thread, std::string_view action = R"({"op": "respond", "merge": {"thread": {"id": "THREAD", "createdAt": CREATED}}})") {
  std::string rule = R"({"on": "request", "method": "thread/start", "times": 1, "do": [
    {"op": "notify", "method": "thread/started", "params": {"thread": {"id": "THREAD", "name": "Draft", "preview": "p",
      "cwd": "/w", "updatedAt": 1700000000, "status": {"type": "notLoaded"}, "ephemeral": false, "source": "appServer"}}},
    ACTION]})";
  rule.replace(rule.find("ACTION"), 6, action);
  for (auto at = rule.find("THREAD"); at != std::string::npos; at = rule.find("THREAD")) rule.replace(at, 6, thread);
  if (const auto at = rule.find("CREATED"); at != std::string::npos) rule.replace(at, 7, createdNow());
  return rule;
}

std::string rules(const std::vector<std::string>& list) {
  std::string joined;
  for (const auto& rule : list) joined += (joined.empty() ? "" : ",") + rule;
  return R"({"rules": [)" + joined + "]}";
}

class AgentRuntimeBusThreadPrewarmTest : public testing::RunningBusFixture {
 protected:
  void composeSignedIn(const std::vector<std::string>& scenarioRules) {
    compose(rules(scenarioRules), [this](AgentRuntimeBus::Dependencies& dependencies) {
      dependencies.accessTokenProvider = broker_;
      dependencies.personalizationSnapshot = [this]() -> boost::asio::awaitable<std::optional<std::string>> {
        std::optional<std::string> personalization;
        {
          std::lock_guard lock(mutex_);
          personalization = personalization_;
        }
        co_return personalization;
      };
    });
    ASSERT_TRUE(await(broker_->acceptCredential({"access-token-one", std::nullopt, std::nullopt, std::nullopt})));
    start();
    ASSERT_TRUE(credentialSynchronized());
    history_ = std::make_shared<AgentRuntimeBus::ConversationListChangeStream>(foundation::StreamBuffering::newest(64));
    await(bus_->conversationListChanges(history_, foundation::Uuid::random()));
    EXPECT_EQ(nextEvidence().kind(), Evidence::Case::generationAvailable);
    responses_ = openChannel(AgentRuntimeDeliveryScope::runtime());
  }

  void prewarm(std::string_view params, foundation::Uuid owner) {
    ASSERT_TRUE(await(bus_->prewarmThread(jsonValue(params), owner)));
  }

  AgentRuntimeBus::ThreadStartResult firstMessage(std::string_view params) {
    return await(bus_->startThread(jsonValue(params), responses_->id(), deadlineIn(30s)));
  }

  // Once the prewarm's start has answered: its thread holds its adoption lease.
  void awaitPrepared(std::string_view thread) {
    const auto threadID = ThreadID::initValidatingAppServerValue(thread).value();
    ASSERT_TRUE(foundation::testing::eventually(
        [&] { return await(bus_->threadRouteSnapshot(threadID)).adoptionLeaseCount == 1; }))
        << "the prewarmed thread " << thread << " never started";
  }

  Evidence nextEvidence() {
    auto pending = launch([](std::shared_ptr<AgentRuntimeBus::ConversationListChangeStream> stream)
                              -> boost::asio::awaitable<std::optional<Evidence>> { co_return co_await stream->next(); }(history_));
    return collect(pending).value();
  }

  static std::string deletion(std::string_view thread) {
    return R"("method":"thread/delete","params":{"threadId":")" + std::string(thread) + "\"}";
  }

  std::shared_ptr<MacOSCorvaneCredentialBroker> broker_ = std::make_shared<MacOSCorvaneCredentialBroker>(
      io_.get_executor(),
      std::make_shared<MacOSCorvaneCredentialStore>(std::make_shared<platform::SimulatedKeychain>(), "bus-prewarm"),
      nullptr);
  std::mutex mutex_;
  std::optional<std::string> personalization_ = "Be brief.";
  std::shared_ptr<AgentRuntimeBus::ConversationListChangeStream> history_;
  AgentRuntimeBus::Channel responses_;
  const foundation::Uuid ownerA_ = foundation::Uuid::random();
  const foundation::Uuid ownerB_ = foundation::Uuid::random();
};

TEST_F(AgentRuntimeBusThreadPrewarmTest, TheFirstMessageAdoptsThePrewarmedThreadAndOnlyThenListsIt) {
  composeSignedIn({prewarmStartRule("thread-p1")});
  prewarm(R"({"cwd": "/w"})", ownerA_);
  awaitPrepared("thread-p1");
  const auto adopted = firstMessage(R"({"cwd": "/w"})");
  ASSERT_TRUE(adopted) << adopted.error().diagnosticCode();
  EXPECT_EQ(adopted->threadID.rawValue(), "thread-p1");
  EXPECT_EQ(standInReceivedCount(R"("method":"thread/start")"), 1) << "the message sent no start of its own";
  const auto listed = nextEvidence();
  ASSERT_EQ(listed.kind(), Evidence::Case::started);
  EXPECT_EQ(std::get<ConversationHistoryStartedThreadProjection>(listed.payload()).entry.summary.id, adopted->threadID);
  EXPECT_EQ(standInReceivedCount("thread/delete"), 0);
}

TEST_F(AgentRuntimeBusThreadPrewarmTest, OwnersShareOneThreadAndTheLastToLeaveHasItDeleted) {
  composeSignedIn({prewarmStartRule("thread-p1"), prewarmStartRule("thread-p2"), prewarmStartRule("thread-p3"),
                   R"({"on": "request", "method": "thread/read", "do": [
                     {"op": "notify", "method": "thread/archived", "params": {"threadId": "marker"}}]})"});
  prewarm(R"({"cwd": "/w"})", ownerA_);
  prewarm(R"({"cwd": "/w"})", ownerB_);
  awaitPrepared("thread-p1");
  EXPECT_EQ(standInReceivedCount(R"("method":"thread/start")"), 1);
  await(bus_->discardPrewarmedThread("/w", foundation::Uuid::random()));
  await(bus_->discardPrewarmedThread("/w", ownerA_));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(standInReceivedCount("thread/delete"), 0) << "another owner still wants it";
  await(bus_->discardPrewarmedThread("/w", ownerB_));
  EXPECT_TRUE(standInReceived(deletion("thread-p1")));

  // Other params for the directory replace its thread, which is deleted once started.
  prewarm(R"({"cwd": "/w", "model": "m2"})", ownerA_);
  awaitPrepared("thread-p2");
  prewarm(R"({"cwd": "/w", "model": "m3"})", ownerA_);
  EXPECT_TRUE(standInReceived(deletion("thread-p2")));
  awaitPrepared("thread-p3");

  // Deleted threads never reached the history: the marker published after them comes first.
  ASSERT_TRUE(await(bus_->executeCommand(AgentRuntimeMethod::threadRead, jsonValue("{}"), responses_->id(),
                                         std::nullopt, deadlineIn(30s), std::nullopt)));
  EXPECT_EQ(nextEvidence().kind(), Evidence::Case::archived);
}

TEST_F(AgentRuntimeBusThreadPrewarmTest, APrewarmedThreadServesForLessThan285Seconds) {
  // The threads' creation times are taken now: their age when the answer arrives is at most the time
  // the test has taken by then, on top of which the bus's clock is moved.
  const auto created = std::chrono::steady_clock::now();
  composeSignedIn({prewarmStartRule("thread-p1"), prewarmStartRule("thread-p2"),
                   R"({"on": "request", "method": "thread/start", "times": 1, "do": [{"op": "respond", "merge": {"thread": {"id": "thread-own"}}}]})"});
  prewarm(R"({"cwd": "/w"})", ownerA_);
  awaitPrepared("thread-p1");
  const auto ageAtAnswer = std::chrono::steady_clock::now() - created;
  ASSERT_LT(ageAtAnswer, 5s);
  clock_.advance(std::chrono::duration_cast<foundation::Clock::Duration>(285s - ageAtAnswer - 10ms));
  const auto adopted = firstMessage(R"({"cwd": "/w"})");
  ASSERT_TRUE(adopted);
  EXPECT_EQ(adopted->threadID.rawValue(), "thread-p1");

  prewarm(R"({"cwd": "/w"})", ownerA_);
  awaitPrepared("thread-p2");
  clock_.advance(285s);
  const auto own = firstMessage(R"({"cwd": "/w"})");
  ASSERT_TRUE(own) << own.error().diagnosticCode();
  EXPECT_EQ(own->threadID.rawValue(), "thread-own") << "a stale thread is not handed out";
  EXPECT_TRUE(standInReceived(deletion("thread-p2")));
}

TEST_F(AgentRuntimeBusThreadPrewarmTest, AChangeOfPersonalInstructionsOrCredentialMeansNoAdoption) {
  composeSignedIn({prewarmStartRule("thread-p1"),
                   R"({"on": "request", "method": "thread/start", "times": 1, "do": [{"op": "respond", "merge": {"thread": {"id": "thread-own"}}}]})",
                   prewarmStartRule("thread-p2")});
  prewarm(R"({"cwd": "/w"})", ownerA_);
  awaitPrepared("thread-p1");
  {
    std::lock_guard lock(mutex_);
    personalization_ = "Be thorough.";
  }
  EXPECT_EQ(firstMessage(R"({"cwd": "/w"})")->threadID.rawValue(), "thread-own");
  EXPECT_TRUE(standInReceived(deletion("thread-p1")));

  prewarm(R"({"cwd": "/w"})", ownerA_);
  awaitPrepared("thread-p2");
  // A new token reaches the runtime: every prewarmed thread goes at once.
  ASSERT_TRUE(await(broker_->acceptCredential({"access-token-two", std::nullopt, std::nullopt, std::nullopt})));
  EXPECT_TRUE(standInReceived(deletion("thread-p2")));
}

TEST_F(AgentRuntimeBusThreadPrewarmTest, AStartAnsweredAfterItsDeadlineHasItsThreadDeleted) {
  composeSignedIn({prewarmStartRule("thread-late", R"({"op": "hold", "label": "slow"})"),
                   R"({"on": "request", "method": "config/read", "do": [{"op": "release", "label": "slow", "result": {"thread": {"id": "thread-late"}}}]})",
                   R"({"on": "request", "method": "thread/start", "do": [{"op": "respond", "merge": {"thread": {"id": "thread-own"}}}]})",
                   R"({"on": "request", "method": "thread/read", "do": [{"op": "respond"}, {"op": "notify", "method": "stand-in/marker"}]})"});
  prewarm(R"({"cwd": "/w"})", ownerA_);
  ASSERT_TRUE(standInReceived(R"("method":"thread/start")"));
  advanceOnceSleeping(1, 120s);
  // The start may have run: the message fails with it, and again until the late answer settles it.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto failed = firstMessage(R"({"cwd": "/w"})");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), AgentRuntimeBusFailure::deadlineExceeded(AgentRuntimeMethod::threadStart, true));
  }
  ASSERT_TRUE(await(bus_->executeCommand(AgentRuntimeMethod::configRead, jsonValue("{}"), responses_->id(),
                                         std::nullopt, deadlineIn(30s), std::nullopt)));
  EXPECT_TRUE(standInReceived(deletion("thread-late")));
  // The pump settles the late answer before it takes the marker sent after it.
  ASSERT_TRUE(await(bus_->executeCommand(AgentRuntimeMethod::threadRead, jsonValue("{}"), responses_->id(),
                                         std::nullopt, deadlineIn(30s), std::nullopt)));
  for (;;) {
    const auto next = nextDelivery(responses_);
    ASSERT_TRUE(next && *next);
    const auto* notification = std::get_if<AgentRuntimeDelivery::Notification>(&(*next)->payload());
    if (notification && notification->method == "stand-in/marker") break;
  }
  const auto own = firstMessage(R"({"cwd": "/w"})");
  ASSERT_TRUE(own) << own.error().diagnosticCode();
  EXPECT_EQ(own->threadID.rawValue(), "thread-own");
}

TEST_F(AgentRuntimeBusThreadPrewarmTest, NothingIsPrewarmedWithoutPersonalInstructionsOrADirectory) {
  composeSignedIn({});
  prewarm(R"({"model": "m1"})", ownerA_);
  {
    std::lock_guard lock(mutex_);
    personalization_.reset();
  }
  prewarm(R"({"cwd": "/w"})", ownerA_);
  const auto refused = await(bus_->prewarmThread(jsonValue(R"({"cwd": "/w", "threadId": "t"})"), ownerA_));
  EXPECT_TRUE(refused.has_value()) << "without instructions nothing is prepared";
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(standInReceivedCount("thread/start"), 0);
}

}  // namespace
}  // namespace wayfern
