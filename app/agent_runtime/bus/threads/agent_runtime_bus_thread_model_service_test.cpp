// Each thread's model service pinned, recorded, resolved and inherited, against the stand-in runtime
// and a real record directory.
#include <gtest/gtest.h>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/testing/fixed_vodidud_model_service.hpp"
#include "app/agent_runtime/bus/testing/json_value.hpp"
#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using testing::jsonValue;
using foundation::testing::readTestFile;
using foundation::testing::writeTestFile;

AgentRuntimeBusFailure modelServicePayloadFailure(AgentRuntimeMethod method, ConversationModelServiceFailure failure) {
  return AgentRuntimeBusFailure::invalidPayload(method, AgentRuntimePayloadFailure::modelService(failure));
}

class AgentRuntimeBusThreadModelServiceTest : public testing::RunningBusFixture {
 protected:
  void composeWithRecords(std::string_view scenario, std::optional<VodiDUDRouteState> route = std::nullopt) {
    compose(scenario, [&](AgentRuntimeBus::Dependencies& dependencies) {
      dependencies.conversationShares.conversationModelServices = records_;
      if (route) dependencies.modelServices = std::make_shared<testing::FixedVodiDUDModelService>(*route);
    });
    start();
    responses_ = openChannel(AgentRuntimeDeliveryScope::runtime());
  }

  void writeRecord(std::string_view thread, std::string_view contents) {
    writeTestFile(recordDirectory() / (std::string(thread) + ".json"), contents);
  }
  std::string recordOf(std::string_view thread) const {
    const auto path = recordDirectory() / (std::string(thread) + ".json");
    return std::filesystem::exists(path) ? readTestFile(path) : std::string();
  }
  std::filesystem::path recordDirectory() const { return directory_.path() / "conversation-model-services"; }

  AgentRuntimeBus::CommandResult resume(std::string_view thread) {
    return await(bus_->resumeThread(ThreadID::initValidatingAppServerValue(thread).value(), jsonValue("{}"),
                                    responses_->id(), deadlineIn(30s)));
  }

  std::shared_ptr<ConversationModelServiceStore> records_ =
      ConversationModelServiceStore::create(io_.get_executor(), recordDirectory(), blocking_);
  AgentRuntimeBus::Channel responses_;
};

constexpr std::string_view kThreadStartAnswer = R"({"rules": [
  {"on": "request", "method": "thread/start", "do": [{"op": "respond", "merge": {"thread": {"id": "thread-9"}}}]}]})";

TEST_F(AgentRuntimeBusThreadModelServiceTest, ANewThreadRunsOnTheSelectedRouteAndKeepsItsRecord) {
  composeWithRecords(kThreadStartAnswer, VodiDUDRouteState{true, ModelService::vodidud});
  const auto receipt = await(bus_->startThread(jsonValue(R"({"cwd": "/w"})"), responses_->id(), deadlineIn(30s)));
  ASSERT_TRUE(receipt) << receipt.error().diagnosticCode();
  EXPECT_EQ(receipt->threadID.rawValue(), "thread-9");
  EXPECT_TRUE(standInReceived(R"(X-Corvane-Talvo-Model-Service":"vodidud")"));
  EXPECT_EQ(recordOf("thread-9"), "\"vodidud\"");
  EXPECT_EQ(await(bus_->turnModelService(receipt->threadID)), "vodidud");
}

TEST_F(AgentRuntimeBusThreadModelServiceTest, ARouteNotSynchronisedStartsNoThread) {
  composeWithRecords(kThreadStartAnswer, VodiDUDRouteState{false, ModelService::vodidud});
  const auto receipt = await(bus_->startThread(jsonValue("{}"), responses_->id(), deadlineIn(30s)));
  ASSERT_FALSE(receipt);
  EXPECT_EQ(receipt.error(), modelServicePayloadFailure(AgentRuntimeMethod::threadStart,
                                                        ConversationModelServiceFailure::persistenceUnavailable));
  EXPECT_EQ(standInReceivedCount("thread/start"), 0);
}

TEST_F(AgentRuntimeBusThreadModelServiceTest, AResumeCarriesTheThreadsRecordedService) {
  composeWithRecords("{}");
  writeRecord("thread-1", "\"mixed\"");
  writeRecord("thread-2", "\"corvane\"");
  writeRecord("thread-3", "{\"service\": \"corvane\"}");
  ASSERT_TRUE(resume("thread-1"));
  EXPECT_TRUE(standInReceived(R"(X-Corvane-Talvo-Model-Service":"mixed")"));
  // Turns need one service: a thread that used both takes none.
  const auto thread1 = ThreadID::initValidatingAppServerValue("thread-1").value();
  EXPECT_EQ(await(bus_->turnModelService(thread1)).error(),
            modelServicePayloadFailure(AgentRuntimeMethod::turnStart, ConversationModelServiceFailure::legacyServiceUnresolved));
  EXPECT_EQ(await(bus_->turnModelService(ThreadID::initValidatingAppServerValue("thread-2").value())), "corvane");
  const auto turn = await(bus_->startTurn(thread1, jsonValue(R"({"input": [], "clientUserMessageId": "c-1"})"),
                                          AgentRuntimeSourceWindowArgument::notGiven(), std::nullopt, responses_->id(),
                                          deadlineIn(30s)));
  EXPECT_EQ(turn.error(),
            modelServicePayloadFailure(AgentRuntimeMethod::turnStart, ConversationModelServiceFailure::legacyServiceUnresolved));
  EXPECT_EQ(standInReceivedCount("turn/start"), 0);

  EXPECT_EQ(resume("thread-3").error(),
            modelServicePayloadFailure(AgentRuntimeMethod::threadResume, ConversationModelServiceFailure::invalidRecord));
  EXPECT_EQ(standInReceivedCount("thread/resume"), 1) << "a resume without a usable record reached the runtime";
}

TEST_F(AgentRuntimeBusThreadModelServiceTest, AForkTakesItsParentsService) {
  composeWithRecords(R"({"rules": [{"on": "request", "method": "config/read", "do": [
    {"op": "notify", "method": "thread/started", "params": {"thread": {"id": "fork-1", "parentThreadId": null, "forkedFromId": "parent-1"}}},
    {"op": "notify", "method": "thread/started", "params": {"thread": {"id": "fork-2", "parentThreadId": null, "forkedFromId": ""}}},
    {"op": "notify", "method": "thread/started", "params": {"thread": {"id": "fork-3", "parentThreadId": "parent-2"}}},
    {"op": "notify", "method": "item/started", "params": {"threadId": "marker"}},
    {"op": "respond"}]}]})");
  writeRecord("parent-1", "\"vodidud\"");
  const auto marker = openChannel(AgentRuntimeDeliveryScope::thread(ThreadID::initValidatingAppServerValue("marker").value()));
  ASSERT_TRUE(await(bus_->readConfig(responses_->id(), deadlineIn(30s))));
  // Events are handled one after another: the marker arrives once the thread starts were handled.
  ASSERT_TRUE(nextDelivery(marker));
  EXPECT_EQ(recordOf("fork-1"), "\"vodidud\"");
  EXPECT_EQ(recordOf("fork-2"), "") << "an empty parent names no thread";
  EXPECT_EQ(recordOf("fork-3"), "") << "a parent without a record hands nothing on";
}

TEST_F(AgentRuntimeBusThreadModelServiceTest, AConversationsVodiDUDStateIsLockedToItsOwnService) {
  composeWithRecords("{}");
  writeRecord("thread-c", "\"corvane\"");
  writeRecord("thread-v", "\"vodidud\"");
  writeRecord("thread-m", "\"mixed\"");
  writeRecord("thread-x", "{\"service\": 1}");
  VodiDUDServiceSnapshot shown;
  shown.phase = "connected";
  shown.selectedService = ModelService::vodidud;
  shown.requestedService = ModelService::corvane;
  shown.email = "user@example.test";
  shown.routeSynchronized = true;
  struct Case {
    std::string name;
    std::optional<std::string> thread;
    ModelService selected;
    std::optional<ModelService> requested;
    bool locked;
    std::optional<std::string> issue;
    bool routeSynchronized;
  };
  const std::vector<Case> cases{
      {"no conversation", std::nullopt, ModelService::vodidud, ModelService::corvane, false, std::nullopt, true},
      {"a conversation on the maker's service", "thread-c", ModelService::corvane, std::nullopt, true, std::nullopt, true},
      {"a conversation on VodiDUD", "thread-v", ModelService::vodidud, std::nullopt, true, std::nullopt, true},
      {"a conversation that used both", "thread-m", ModelService::vodidud, ModelService::corvane, true, "mixed", false},
      {"an unreadable record", "thread-x", ModelService::vodidud, ModelService::corvane, true, "recordUnavailable", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<ThreadID> thread;
    if (c.thread) thread = ThreadID::initValidatingAppServerValue(*c.thread).value();
    auto expected = shown;
    expected.selectedService = c.selected;
    expected.requestedService = c.requested;
    expected.conversationServiceLocked = c.locked;
    expected.conversationServiceIssue = c.issue;
    expected.routeSynchronized = c.routeSynchronized;
    EXPECT_EQ(await(bus_->applyThreadModelService(shown, thread)), expected);
  }
  // A runtime that takes no work leaves even a settled conversation's route unsynchronised.
  await(bus_->stop(AgentRuntimeWorkAvailability::unavailable()));
  const auto stopped = await(bus_->applyThreadModelService(shown, ThreadID::initValidatingAppServerValue("thread-c").value()));
  EXPECT_EQ(stopped.selectedService, ModelService::corvane);
  EXPECT_FALSE(stopped.requestedService);
  EXPECT_TRUE(stopped.conversationServiceLocked);
  EXPECT_FALSE(stopped.routeSynchronized);
}

}  // namespace
}  // namespace wayfern
