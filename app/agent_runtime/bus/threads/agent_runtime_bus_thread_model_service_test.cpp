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
      dependencies.conversationModelServices = records_;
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

}  // namespace
}  // namespace wayfern
