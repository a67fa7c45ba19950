// The executor's gates and routing, against a running bus whose runtime is the stand-in.
#include <gtest/gtest.h>

#include "app/conversation/commands/testing/commands_fixture.hpp"

namespace wayfern {
namespace {

using Kind = ConversationBridgeCommandKind;

class ConversationCommandDispatchTest : public testing::ConversationCommandsFixture {};

// A handler that notes what it was handed and answers with {"handled": true}.
boost::asio::awaitable<void> noteHandOff(std::shared_ptr<testing::CommandTestItem> item,
                                         std::vector<std::pair<Kind, bool>>* handed, ConversationCommandHandOff handOff) {
  handed->emplace_back(handOff.command.kind, handOff.bus != nullptr);
  VadedJSONValue handled(VadedJSONObject{{"handled", true}});
  auto delivering = item->deliverCommandResult(std::move(handled), handOff.command.requestID, handOff.command.generation);
  co_await std::move(delivering);
}

TEST_F(ConversationCommandDispatchTest, ACommandOfAReplacedDocumentIsDroppedWithoutAnAnswer) {
  startItem();
  const auto stale = command(Kind::threadTurnsList);
  item_->document = ConversationDocumentGeneration::random();

  run(stale);
  auto withoutDocument = command(Kind::gitChanges, "{}", "request-2");
  item_->document.reset();
  run(withoutDocument);

  EXPECT_TRUE(item_->answers.empty());
  EXPECT_EQ(standInReceivedCount("thread/turns/list"), 0);
}

TEST_F(ConversationCommandDispatchTest, TheGatesAnswerInTheirOrder) {
  struct Case {
    const char* name;
    Kind kind;
    bool signedIn;
    bool runtime;
    bool channel;
    bool thread;
    const char* code;
  };
  const Case cases[] = {
      {"signed out: steer refused before the runtime is looked at", Kind::turnSteer, false, false, true, true,
       "authenticationNotAccepted"},
      {"signed in without runtime: steer", Kind::turnSteer, true, false, true, true, "runtimeUnavailable"},
      {"queue add while signed out", Kind::threadQueueAdd, false, true, true, true, "authenticationNotAccepted"},
      {"no channel: a catalogue request", Kind::modelList, true, true, false, true, "documentNotReady"},
      {"no thread: a turns list", Kind::threadTurnsList, true, true, true, false, "threadRequired"},
      {"no thread: a server request reply", Kind::serverRequestResolve, true, true, true, false, "threadRequired"},
  };
  startItem();
  const auto channel = item_->channel;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto item = std::make_shared<testing::CommandTestItem>(
        c.runtime ? AgentRuntimeService{bus_} : AgentRuntimeService{AgentRuntimeCompositionFailure::corvaneAccount(
                                 CorvaneAccountCompositionFailure::environmentConfigurationMissing())},
        clock_, item_->settings());
    item->document = item_->document;
    item->accountAccepted = c.signedIn;
    item->channel = c.channel ? channel : nullptr;
    if (c.thread) item->thread = thread_;
    await(executeBridgeCommand(item, handlers_, command(c.kind)));
    ASSERT_EQ(item->answers.size(), 1u);
    ASSERT_TRUE(item->answers[0].failure);
    EXPECT_EQ(item->answers[0].failure->code(), c.code);
    EXPECT_EQ(item->answers[0].requestID, "request-1");
  }
  EXPECT_TRUE(standInRequestMethods().size() <= 1) << "only the handshake reached the runtime";
}

TEST_F(ConversationCommandDispatchTest, HandedOffKindsReachTheirHandlerAndAKindWithoutOneFailsHonestly) {
  startItem();
  std::vector<std::pair<Kind, bool>> handed;  // the kind, and whether the bus came with it
  for (const auto kind : {Kind::gitChanges, Kind::firstMessagePrepare, Kind::threadTurnStart}) {
    handlers_->install(kind, [this, &handed](ConversationCommandHandOff handOff) {
      return noteHandOff(item_, &handed, std::move(handOff));
    });
  }
  item_->channel = nullptr;
  run(command(Kind::gitChanges, "{}", "git"));  // no channel gate for a direct hand-off
  run(command(Kind::firstMessagePrepare, "{}", "prepare"));  // the channel gate applies
  item_->channel = openChannel(AgentRuntimeDeliveryScope::thread(thread_));
  run(command(Kind::firstMessagePrepare, "{}", "prepare-2"));
  run(command(Kind::threadTurnStart, "{}", "turn"));
  run(command(Kind::attachmentPick, "{}", "pick"));

  EXPECT_EQ(handed, (std::vector<std::pair<Kind, bool>>{{Kind::gitChanges, false}, {Kind::firstMessagePrepare, true},
                                                        {Kind::threadTurnStart, false}}));
  ASSERT_EQ(item_->answers.size(), 5u);
  EXPECT_EQ(item_->answers[1].failure->code(), "documentNotReady");
  EXPECT_EQ(item_->answers[4].requestID, "pick");
  ASSERT_TRUE(item_->answers[4].failure);
  EXPECT_EQ(item_->answers[4].failure->code(), "bundleResourceMissing");
  EXPECT_EQ(item_->accountChecks, 1) << "only the turn start passes the account gate";
}

TEST_F(ConversationCommandDispatchTest, TheDeadlineCountsFromTheDispatch) {
  // The model list is held by the stand-in: the request ends when the bus's clock passes the deadline.
  startItem(R"({"rules": [{"on": "request", "method": "model/list", "do": [{"op": "hold"}]}]})");
  auto list = command(Kind::modelList);
  list.deadlineMilliseconds = 300'000;
  clock_.advance(std::chrono::seconds(100));  // time the command spent waiting does not count
  auto pending = launch(executeBridgeCommand(item_, handlers_, list));
  ASSERT_TRUE(standInReceived("model/list"));
  advanceOnceSleeping(1, std::chrono::milliseconds(299'999));
  EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  clock_.advance(std::chrono::milliseconds(1));
  collect(pending);

  EXPECT_TRUE(onlyFailureCode().starts_with("deadlineExceeded")) << onlyFailureCode();
}

}  // namespace
}  // namespace wayfern
