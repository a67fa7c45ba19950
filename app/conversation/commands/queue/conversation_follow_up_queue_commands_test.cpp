// The follow-up queue commands against the stand-in runtime.
#include <gtest/gtest.h>

#include "app/agent_runtime/infrastructure/turn_input/message_submission_time.hpp"
#include "app/conversation/commands/testing/commands_fixture.hpp"

namespace wayfern {
namespace {

using Kind = ConversationBridgeCommandKind;
using testing::jsonValue;

class ConversationFollowUpQueueCommandsTest : public testing::ConversationCommandsFixture {};

TEST_F(ConversationFollowUpQueueCommandsTest, AQueuedMessageCarriesTheThreadItsTimeAndWhereItCameFrom) {
  startItem();
  item_->provenance = std::make_shared<AgentSubmissionProvenanceStore>(16);
  run(command(Kind::threadQueueAdd,
              R"({"clientUserMessageId": "m-1", "input": [{"type": "text", "text": "then run the tests"}]})", "add"));

  ASSERT_TRUE(onlyAnswer().result) << onlyAnswer().failure->code();
  const auto sent = sentParams("thread/queue/add");
  EXPECT_EQ(*sent.findString("threadId"), "thread-1");
  const auto& input = *sent.find("input")->ifArray();
  ASSERT_EQ(input.size(), 2u);
  EXPECT_TRUE(isMessageSubmissionTimeItem(input[1]));
  const auto key = AgentSubmissionProvenanceKey{thread_, *AgentSubmissionClientUserMessageID::make("m-1")};
  EXPECT_TRUE(item_->provenance->record(key)) << "the message's provenance is recorded";
}

TEST_F(ConversationFollowUpQueueCommandsTest, AMessageIdOverTheLimitIsSentWithoutProvenance) {
  startItem();
  item_->provenance = std::make_shared<AgentSubmissionProvenanceStore>(16);
  const std::string longID(129, 'm');
  run(command(Kind::threadQueueAdd,
              R"({"clientUserMessageId": ")" + longID + R"(", "input": [{"type": "text", "text": "later"}]})"));

  ASSERT_TRUE(onlyAnswer().result) << onlyAnswer().failure->code();
  EXPECT_TRUE(item_->provenance->insertionOrder().empty());
  EXPECT_EQ(*sentParams("thread/queue/add").findString("clientUserMessageId"), longID);
}

TEST_F(ConversationFollowUpQueueCommandsTest, ThePlainQueueCommandsPassTheParamsWithTheThreadAdded) {
  startItem();
  const auto stamped = appendMessageSubmissionTime(jsonValue(R"({"id": "q-1", "input": [{"type": "text", "text": "x"}]})"),
                                                   AgentRuntimeMethod::threadQueueUpdate, std::chrono::system_clock::now());
  ASSERT_TRUE(stamped);
  run(command(Kind::threadQueueList, "{}", "list"));
  run(command(Kind::threadQueueDelete, R"({"id": "q-2"})", "delete"));
  run(command(Kind::threadQueueReorder, R"({"ids": ["q-2", "q-1"]})", "reorder"));
  auto update = command(Kind::threadQueueUpdate, "{}", "update");
  update.params = *stamped;
  run(update);

  ASSERT_EQ(item_->answers.size(), 4u);
  for (const auto& answer : item_->answers) EXPECT_TRUE(answer.result) << answer.requestID;
  EXPECT_EQ(sentParams("thread/queue/list"), jsonValue(R"({"threadId": "thread-1"})"));
  EXPECT_EQ(sentParams("thread/queue/delete"), jsonValue(R"({"id": "q-2", "threadId": "thread-1"})"));
  auto expectedUpdate = *stamped;
  expectedUpdate.ifObject()->insert_or_assign("threadId", "thread-1");
  EXPECT_EQ(sentParams("thread/queue/update"), expectedUpdate) << "a message stamped already is not stamped again";
  EXPECT_EQ(item_->accountChecks, 0) << "list, update, delete and reorder have no account gate";
}

TEST_F(ConversationFollowUpQueueCommandsTest, EveryQueueKindRefusesAThreadNamedByThePage) {
  startItem();
  for (const auto kind : {Kind::threadQueueAdd, Kind::threadQueueList, Kind::threadQueueStart, Kind::threadQueueUpdate,
                          Kind::threadQueueDelete, Kind::threadQueueReorder}) {
    SCOPED_TRACE(rawValue(kind));
    item_->answers.clear();
    run(command(kind, R"({"threadId": "thread-1", "input": []})"));
    EXPECT_EQ(onlyFailureCode(), "invalidPayload");
  }
  EXPECT_EQ(standInRequestMethods(), std::vector<std::string>{"initialize"});
}

TEST_F(ConversationFollowUpQueueCommandsTest, WithoutAThreadNothingIsSent) {
  startItem();
  item_->thread.reset();
  run(command(Kind::threadQueueStart));

  EXPECT_EQ(onlyFailureCode(), "threadRequired");
}

}  // namespace
}  // namespace wayfern
