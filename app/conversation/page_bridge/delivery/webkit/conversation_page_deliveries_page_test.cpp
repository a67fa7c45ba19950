// The deliveries of a web item to a real page in a WebKitGTK web view.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <future>
#include <string>
#include <vector>

#include "app/conversation/page_bridge/delivery/conversation_page_deliveries.hpp"
#include "app/conversation/page_bridge/delivery/conversation_page_payload.hpp"
#include "app/conversation/page_bridge/delivery/webkit/testing/page_delivery_fixture.hpp"
#include "app/conversation/page_bridge/web_view/testing/web_view_test_support.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;

class ConversationPageDeliveriesTest : public testing::PageDeliveryFixture {
 protected:
  bool deliver(const std::shared_ptr<testing::TestConversationItem>& item, VadedJSONValue json) {
    const auto generation = *withItem([item] { return item->generation(); });
    return onItem(deliverJSON(item, std::move(json), generation));
  }
  std::string epochText(const std::shared_ptr<testing::TestConversationItem>& item) {
    return withItem([item] { return item->transferEpoch()->text(); });
  }
};

// A message whose JSON text has about `bytes` bytes, with two-byte characters throughout.
VadedJSONValue messageOfAbout(std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += "ab\xC3\xA9 ";
  return VadedJSONObject{{"type", "large"}, {"text", text}};
}

TEST_F(ConversationPageDeliveriesTest, WholeAndFramedDeliveriesArriveIntactUnderTheCurrentEpoch) {
  const auto item = makeItem(unavailableRuntime());
  const auto small = VadedJSONValue(VadedJSONObject{{"type", "small"}, {"n", 1}});
  const auto large = messageOfAbout(1 << 20);
  ASSERT_TRUE(deliver(item, small));
  ASSERT_TRUE(deliver(item, large));

  const auto received = pageValue("page.received");
  ASSERT_EQ(received.ifArray()->size(), 2U);
  const auto& first = received.ifArray()->at(0);
  EXPECT_EQ(*first.find("message"), small);
  EXPECT_EQ(*first.find("framed"), VadedJSONValue(0));
  EXPECT_EQ(*first.findString("transferEpoch"), epochText(item));
  const auto& second = received.ifArray()->at(1);
  const auto textBytes = foundation::writeJson(large)->size();
  const auto frameCount = static_cast<std::int64_t>((textBytes + ConversationPagePayload::kFrameByteCount - 1) /
                                                    ConversationPagePayload::kFrameByteCount);
  EXPECT_EQ(*second.find("framed"), VadedJSONValue(frameCount));
  EXPECT_EQ(*second.find("message"), large);
  EXPECT_EQ(*second.findString("transferEpoch"), epochText(item));
  EXPECT_EQ(pageValue("Math.max(...page.frames.map((f) => f.bytes))"), VadedJSONValue(196'608));
  EXPECT_FALSE(withItem([item] { return item->lastFailure(); }));
}

// The engine does not take a call's floating arguments: unless the delivery releases them, every text
// delivered stays allocated in this process.
TEST_F(ConversationPageDeliveriesTest, ADeliveredTextIsFreedOnceThePageTookIt) {
  const auto item = makeItem(unavailableRuntime());
  const auto message = messageOfAbout(512 << 10);  // framed: each frame's text is a call's arguments
  ASSERT_TRUE(deliver(item, message));  // the engine's first-call set-up
  const std::size_t before = testing::heapBytesInUse();
  for (int delivery = 0; delivery < 40; ++delivery) ASSERT_TRUE(deliver(item, message));
  // 40 texts of 512 KiB would keep over 20 MiB; the engine's own allocations come and go.
  EXPECT_LT(testing::heapBytesInUse(), before + (4u << 20));
}

TEST_F(ConversationPageDeliveriesTest, OnlyATrueAnswerAcceptsAndOnlyAThrowingPageIsAFailure) {
  struct Case {
    const char* name;
    const char* answers;
    std::size_t messageBytes;
    int expectedCalls;
    bool recordsFailure;
  };
  const std::vector<Case> cases{
      {"false to the second of three frames", "[true, false]", 300'000, 2, false},
      {"a text instead of true", "['yes']", 10, 1, false},
      {"a promise of true", "[Promise.resolve(true)]", 10, 1, false},
      {"a throwing receiveJSON", "['throw']", 10, 1, true},
      {"a throwing frame", "[true, 'throw']", 300'000, 2, true},
  };
  for (const auto& testCase : cases) {
    const auto item = makeItem(unavailableRuntime());
    view_.evaluate("page.calls = 0; true");
    setPageAnswers(testCase.answers);
    const bool accepted = deliver(item, messageOfAbout(testCase.messageBytes));
    EXPECT_EQ(accepted, std::string(testCase.name) == "a promise of true") << testCase.name;
    EXPECT_EQ(pageValue("page.calls"), VadedJSONValue(testCase.expectedCalls)) << testCase.name;
    const auto failure = withItem([item] { return item->lastFailure(); });
    EXPECT_EQ(failure.has_value(), testCase.recordsFailure) << testCase.name;
    if (failure) {
      EXPECT_EQ(failure->kind(), ConversationWebItemFailure::Case::javaScriptDeliveryFailed) << testCase.name;
      EXPECT_EQ(failure->code(), "javaScriptDeliveryFailed") << testCase.name;
    }
  }
}

TEST_F(ConversationPageDeliveriesTest, ACallThePageNeverSettlesFailsAtItsTimeOutAndFreesItsSlot) {
  struct Case {
    const char* name;
    const char* answers;
    std::size_t messageBytes;
  };
  const std::vector<Case> cases{
      {"receiveJSON", "['hold']", 10},
      {"the second frame", "[true, 'hold']", 300'000},
  };
  const auto timeout = WebKitConversationPageScripting::kDefaultCallTimeout;
  for (const auto& testCase : cases) {
    const auto item = makeItem(unavailableRuntime());
    const auto generation = *withItem([item] { return item->generation(); });
    view_.evaluate("page.held = []; true");
    setPageAnswers(testCase.answers);
    auto pending = view_.launch(io_.get_executor(), deliverJSON(item, messageOfAbout(testCase.messageBytes), generation));
    ASSERT_TRUE(view_.waitForPage("page.held.length === 1")) << testCase.name;
    advanceOnceSleeping(1, timeout - 1ms);
    view_.runFor(50ms);
    EXPECT_NE(pending.wait_for(0s), std::future_status::ready) << testCase.name << ": gave up before the time-out";
    clock_.advance(1ms);
    ASSERT_TRUE(view_.runUntil([&] { return pending.wait_for(0s) == std::future_status::ready; }, kWaitLimit)) << testCase.name;
    EXPECT_FALSE(*pending.get()) << testCase.name;
    const auto failure = withItem([item] { return item->lastFailure(); });
    EXPECT_EQ(failure ? failure->plainText() : "none",
              ConversationWebItemFailure::javaScriptDeliveryFailed(G_IO_ERROR_TIMED_OUT).plainText())
        << testCase.name;
    // The page answers again: the next delivery is not held behind the one given up.
    EXPECT_TRUE(deliver(item, VadedJSONObject{{"type", "next"}})) << testCase.name;
  }
}

TEST_F(ConversationPageDeliveriesTest, ADeliveryForAnotherDocumentNeverReachesThePageOrEndsFalseWhenItChanges) {
  const auto item = makeItem(unavailableRuntime());
  const auto generation = *withItem([item] { return item->generation(); });
  withItem([item] { item->replaceDocument(); });
  EXPECT_FALSE(onItem(deliverJSON(item, VadedJSONObject{{"type", "stale"}}, generation)));
  EXPECT_EQ(pageValue("page.calls"), VadedJSONValue(0));

  // The page answers true only after the document was replaced.
  setPageAnswers("['hold']");
  const auto current = *withItem([item] { return item->generation(); });
  auto pending = view_.launch(io_.get_executor(), deliverJSON(item, VadedJSONObject{{"type", "late"}}, current));
  ASSERT_TRUE(view_.waitForPage("page.held.length === 1"));
  withItem([item] { item->replaceDocument(); });
  view_.evaluate("page.release(true); true");
  ASSERT_TRUE(view_.runUntil([&] { return pending.wait_for(0s) == std::future_status::ready; }, kWaitLimit));
  EXPECT_FALSE(*pending.get());
  EXPECT_FALSE(withItem([item] { return item->lastFailure(); }));
}

TEST_F(ConversationPageDeliveriesTest, TheEpochRotatesOnlyWhenThePageTakesTheNewOne) {
  const auto item = makeItem(unavailableRuntime());
  const auto generation = *withItem([item] { return item->generation(); });
  const auto before = epochText(item);
  setPageAnswers("[false]");
  EXPECT_FALSE(onItem(deliverNativeReset(item, generation, true, false)));
  EXPECT_EQ(epochText(item), before);
  EXPECT_EQ(pageValue("page.received.length"), VadedJSONValue(0)) << "nativeReady went out after a refused reset";

  EXPECT_TRUE(onItem(deliverNativeReset(item, generation, true, true)));
  const auto reset = pageValue("page.resets[1]");
  EXPECT_EQ(*reset.findString("currentEpoch"), before);
  EXPECT_EQ(*reset.findString("nextEpoch"), epochText(item));
  const auto ready = pageValue("page.received[0]");
  EXPECT_EQ(*ready.findString("transferEpoch"), epochText(item));
  EXPECT_EQ(*ready.find("message"), foundation::readJson(R"({"type":"nativeReady","scope":"unbound",
      "resetPendingCommands":true,"runtimeConnectionReplaced":true})").value());

  withItem([item] { item->setThreadID(ThreadID::initValidatingAppServerValue("thread-1").value()); });
  EXPECT_TRUE(onItem(deliverNativeReset(item, generation, false, false)));
  EXPECT_EQ(pageValue("page.received[1].message.scope"), VadedJSONValue("thread"));
  EXPECT_EQ(pageValue("page.resets.length"), VadedJSONValue(2));
}

TEST_F(ConversationPageDeliveriesTest, FourDeliveriesRunAtOnceAndTheRotationWaitsForEveryEarlierOne) {
  const auto item = makeItem(unavailableRuntime());
  const auto generation = *withItem([item] { return item->generation(); });
  const auto firstEpoch = epochText(item);
  setPageAnswers("['hold', 'hold', 'hold', 'hold', 'hold']");
  std::vector<std::future<std::optional<bool>>> deliveries;
  for (int index = 0; index < 5; ++index) {
    deliveries.push_back(
        view_.launch(io_.get_executor(), deliverJSON(item, VadedJSONObject{{"type", "d"}, {"n", index}}, generation)));
  }
  auto reset = view_.launch(io_.get_executor(), resetPageTransfers(item, generation));
  auto after = view_.launch(io_.get_executor(), deliverJSON(item, VadedJSONObject{{"type", "after"}}, generation));

  ASSERT_TRUE(view_.waitForPage("page.held.length === 4"));
  view_.runFor(100ms);
  EXPECT_EQ(pageValue("page.calls"), VadedJSONValue(4)) << "a fifth delivery ran beside four";
  view_.evaluate("page.release(true); true");
  ASSERT_TRUE(view_.waitForPage("page.calls === 5"));
  for (int released = 0; released < 3; ++released) {
    view_.runFor(50ms);
    EXPECT_EQ(pageValue("page.resets.length"), VadedJSONValue(0)) << "the rotation overtook a delivery";
    view_.evaluate("page.release(true); true");
  }
  view_.runFor(50ms);
  EXPECT_EQ(pageValue("page.resets.length"), VadedJSONValue(0));
  view_.evaluate("page.release(true); true");

  ASSERT_TRUE(view_.runUntil([&] { return after.wait_for(0s) == std::future_status::ready; }, kWaitLimit));
  for (auto& delivery : deliveries) EXPECT_TRUE(*delivery.get());
  EXPECT_TRUE(*reset.get());
  EXPECT_TRUE(*after.get());
  const auto last = pageValue("page.received[5]");
  EXPECT_EQ(*last.find("message"), VadedJSONValue(VadedJSONObject{{"type", "after"}}));
  EXPECT_NE(*last.findString("transferEpoch"), firstEpoch);
  EXPECT_EQ(*last.findString("transferEpoch"), epochText(item));
}

TEST_F(ConversationPageDeliveriesTest, FailuresCarryARequestIDOnlyWhenTheyAnswerOne) {
  const auto item = makeItem(unavailableRuntime());
  const auto generation = *withItem([item] { return item->generation(); });
  onItem(sendFailure(item, ConversationWebItemFailure(ConversationWebItemFailure::Case::documentNotReady),
                     std::nullopt, generation));
  onItem(sendFailure(item, ConversationWebItemFailure::duplicateBridgeRequestID("r-1"), "r-1", generation));
  const auto first = pageValue("page.received[0].message");
  EXPECT_EQ(*first.findString("type"), "failure");
  EXPECT_EQ(*first.findString("code"), "documentNotReady");
  EXPECT_EQ(first.find("requestID"), nullptr);
  const auto second = pageValue("page.received[1].message");
  EXPECT_EQ(*second.findString("requestID"), "r-1");
  EXPECT_EQ(*second.findString("code"), "duplicateBridgeRequestID");
  EXPECT_EQ(*second.findString("evidence"),
            ConversationWebItemFailure::duplicateBridgeRequestID("r-1").plainText());
}

TEST_F(ConversationPageDeliveriesTest, AReplyThePageDidNotTakeClosesTheDeliveryChannel) {
  compose();
  start();
  const auto item = makeItem(availableRuntime());
  const auto generation = *withItem([item] { return item->generation(); });
  const auto channel = openChannel(AgentRuntimeDeliveryScope::runtime());
  withItem([item, channel] { item->setDeliveryChannel(channel); });

  setPageAnswers("[false]");
  onItem(sendFailure(item, ConversationWebItemFailure(ConversationWebItemFailure::Case::documentNotReady),
                     std::nullopt, generation));
  EXPECT_TRUE(withItem([item] { return item->deliveryChannel() != nullptr; })) << "a failure without request closed";

  setPageAnswers("[false]");
  EXPECT_FALSE(onItem(deliverCommandResult(item, VadedJSONObject{{"ok", true}}, "r-2", generation)));
  EXPECT_FALSE(withItem([item] { return item->deliveryChannel() != nullptr; }));
  const auto end = nextDelivery(channel);
  ASSERT_TRUE(end.has_value());
  EXPECT_FALSE(end->has_value()) << "the closed channel still delivers";

  EXPECT_TRUE(onItem(deliverCommandResult(item, VadedJSONObject{{"ok", true}}, "r-3", generation)));
  EXPECT_EQ(pageValue("page.received[2].message"),
            foundation::readJson(R"({"type":"commandResult","requestID":"r-3","result":{"ok":true}})").value());
}

}  // namespace
}  // namespace wayfern
