// The delivery loop of a web item against the real bus over the stand-in runtime and a real page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/agent_runtime/bus/testing/cue_scenario.hpp"
#include "app/conversation/page_bridge/delivery/conversation_delivery_loop.hpp"
#include "app/conversation/page_bridge/delivery/webkit/testing/page_delivery_fixture.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;

class ConversationDeliveryLoopTest : public testing::PageDeliveryFixture {
 protected:
  void schedule(const std::shared_ptr<testing::TestConversationItem>& item, bool replacing = false) {
    withItem([item, replacing] { scheduleDelivery(item, *item->generation(), replacing); });
  }
  // Runs GLib until the item satisfies `condition`, read on its main executor.
  template <typename Condition>
  bool eventually(const std::shared_ptr<testing::TestConversationItem>& item, Condition condition) {
    const auto end = std::chrono::steady_clock::now() + kWaitLimit;
    while (!withItem([item, condition] { return condition(*item); })) {
      if (std::chrono::steady_clock::now() > end) return false;
      view_.runFor(10ms);
    }
    return true;
  }
  // The page's messages of `type`, oldest first.
  VadedJSONValue pageMessages(const std::string& type) {
    return pageValue("page.received.filter((e) => e.message.type === '" + type + "').map((e) => e.message)");
  }
  void stopLoop(const std::shared_ptr<testing::TestConversationItem>& item) {
    withItem([item] {
      item->endDocument();
      item->deliveryTask().reset();
    });
  }
  const ThreadID thread_ = ThreadID::initValidatingAppServerValue("thread-1").value();
};

TEST_F(ConversationDeliveryLoopTest, WithoutAComposedRuntimeThePageGetsOneFailureAndNoChannelOpens) {
  const auto item = makeItem(unavailableRuntime());
  const auto generation = *withItem([item] { return item->generation(); });
  onItem(openAndConsumeDelivery(item, generation, false, false));
  const auto failures = pageMessages("failure");
  ASSERT_EQ(failures.ifArray()->size(), 1U);
  EXPECT_EQ(*failures.ifArray()->at(0).findString("code"), "runtimeUnavailable");
  EXPECT_EQ(failures.ifArray()->at(0).find("requestID"), nullptr);
  EXPECT_EQ(pageValue("page.received.length"), VadedJSONValue(1));
  EXPECT_FALSE(withItem([item] { return item->deliveryChannel() != nullptr; }));
}

TEST_F(ConversationDeliveryLoopTest, ALoopForAnEarlierDocumentEndsAtOnceAndLeavesTheRetryFlag) {
  const auto item = makeItem(unavailableRuntime());
  const auto earlier = *withItem([item] {
    const auto generation = item->generation();
    item->setDeliveryNeedsRetry(true);
    item->replaceDocument();
    return generation;
  });
  onItem(openAndConsumeDelivery(item, earlier, false, false));
  EXPECT_EQ(pageValue("page.calls"), VadedJSONValue(0));
  EXPECT_TRUE(withItem([item] { return item->deliveryNeedsRetry(); }));
}

TEST_F(ConversationDeliveryLoopTest, ThePageHearsTheRuntimeStartingThenGetsTheChannelAndItsReplacement) {
  compose();
  const auto item = makeItem(availableRuntime());
  schedule(item);
  ASSERT_TRUE(view_.waitForPage("page.types().includes('runtimeAvailability')"));
  EXPECT_EQ(*pageMessages("runtimeAvailability").ifArray()->at(0).findString("status"), "starting");

  start();
  ASSERT_TRUE(view_.waitForPage("page.types().includes('modelCatalogState')"));
  auto ready = pageMessages("nativeReady");
  ASSERT_EQ(ready.ifArray()->size(), 1U);
  EXPECT_EQ(ready.ifArray()->at(0), foundation::readJson(R"({"type":"nativeReady","scope":"unbound",
      "resetPendingCommands":false,"runtimeConnectionReplaced":false})").value());
  // The observations start once the page has taken the catalog's state, which the page shows first.
  EXPECT_TRUE(eventually(item, [](auto& current) { return current.deliveryChannel() != nullptr && current.observationStarts == 1; }));

  // The runtime goes away and comes back: the page is told, then gets a fresh channel and a full reset.
  await(bus_->stop(AgentRuntimeWorkAvailability::starting()));
  start();
  ASSERT_TRUE(view_.waitForPage("page.types().filter((t) => t === 'nativeReady').length === 2"));
  ready = pageMessages("nativeReady");
  EXPECT_EQ(ready.ifArray()->at(1), foundation::readJson(R"({"type":"nativeReady","scope":"unbound",
      "resetPendingCommands":true,"runtimeConnectionReplaced":true})").value());
  EXPECT_EQ(pageValue("page.resets.length"), VadedJSONValue(1));
  EXPECT_TRUE(eventually(item, [](auto& current) { return current.deliveryChannel() != nullptr; }));
  stopLoop(item);
}

TEST_F(ConversationDeliveryLoopTest, APageThatRefusesNativeReadyIsRetriedThreeTimesThenLeftForTheUser) {
  compose();
  start();
  const auto item = makeItem(availableRuntime());
  // Every pass after the first rotates the epoch first (accepted), then announces (refused).
  setPageAnswers("[false, true, false, true, false, true, false]");
  schedule(item);
  int announced = 1;
  for (const auto delay : {500ms, 1000ms, 1500ms}) {
    ASSERT_TRUE(view_.waitForPage("page.types().length === " + std::to_string(announced)));
    // The retry's sleep, not the time-out of the page call still settling.
    awaitSleepersDueWithin(1, delay);
    clock_.advance(delay - 1ms);
    view_.runFor(50ms);
    EXPECT_EQ(pageValue("page.types().length"), VadedJSONValue(announced)) << "retried before " << delay.count() << " ms";
    clock_.advance(1ms);
    ++announced;
  }
  ASSERT_TRUE(view_.waitForPage("page.types().length === 4"));
  ASSERT_TRUE(eventually(item, [](auto& current) { return current.deliveryNeedsRetry(); }));
  EXPECT_EQ(pageMessages("nativeReady").ifArray()->size(), 4U);
  EXPECT_TRUE(eventually(item, [](auto& current) { return !current.deliveryTask(); }));
  EXPECT_FALSE(withItem([item] { return item->deliveryChannel() != nullptr; }));

  // The user's retry starts a loop that rotates the epoch and announces again.
  withItem([item] { retryDelivery(item); });
  ASSERT_TRUE(view_.waitForPage("page.types().includes('modelCatalogState')"));
  EXPECT_FALSE(withItem([item] { return item->deliveryNeedsRetry(); }));
  stopLoop(item);
}

TEST_F(ConversationDeliveryLoopTest, APageThatNeverSettlesIsGivenUpAtEachTimeOutThenLeftForTheUser) {
  compose();
  start();
  const auto item = makeItem(availableRuntime());
  // The first pass announces, every later one rotates the epoch first: no call of the page ever settles.
  setPageAnswers("['hold', 'hold', 'hold', 'hold']");
  schedule(item);
  const auto timeout = WebKitConversationPageScripting::kDefaultCallTimeout;
  int held = 1;
  for (const auto delay : {500ms, 1000ms, 1500ms}) {
    ASSERT_TRUE(view_.waitForPage("page.held.length === " + std::to_string(held))) << "pass " << held;
    advanceOnceSleeping(1, timeout);
    advanceOnceSleeping(1, delay);
    ++held;
  }
  ASSERT_TRUE(view_.waitForPage("page.held.length === 4"));
  advanceOnceSleeping(1, timeout);
  ASSERT_TRUE(eventually(item, [](auto& current) { return current.deliveryNeedsRetry(); }));
  EXPECT_TRUE(eventually(item, [](auto& current) { return !current.deliveryTask(); }));
  const auto failure = withItem([item] { return item->lastFailure(); });
  EXPECT_EQ(failure ? failure->plainText() : "none",
            ConversationWebItemFailure::javaScriptDeliveryFailed(G_IO_ERROR_TIMED_OUT).plainText());
  EXPECT_FALSE(withItem([item] { return item->deliveryChannel() != nullptr; }));
}

TEST_F(ConversationDeliveryLoopTest, BufferedDeliveriesGoToThePageInBatchesOf64InChannelOrder) {
  compose(testing::cueScenario({{"config/read",
                                 {R"({"op": "flood", "count": 100, "bytes": 120, "method": "item/delta",
                                      "threadId": "thread-1"})"}}}));
  start();
  const auto item = makeItem(availableRuntime());
  withItem([this, item] { item->setThreadID(thread_); });
  // The page takes the announcement and holds the model-catalog state while the runtime floods.
  setPageAnswers("[true, 'hold']");
  schedule(item);
  ASSERT_TRUE(view_.waitForPage("page.held.length === 1"));
  const auto cue = openChannel(AgentRuntimeDeliveryScope::runtime());
  ASSERT_TRUE(await(bus_->executeCommand(AgentRuntimeMethod::configRead, VadedJSONObject{}, cue->id(), std::nullopt,
                                         deadlineIn(30s), std::nullopt)));
  view_.runFor(300ms);
  view_.evaluate("page.release(true); true");

  ASSERT_TRUE(view_.waitForPage("page.types().filter((t) => t === 'deliveryBatch').length === 2"));
  const auto batches = pageMessages("deliveryBatch");
  std::vector<std::size_t> sizes;
  std::int64_t expectedSequence = 0;
  for (const auto& batch : *batches.ifArray()) {
    const auto& deliveries = *batch.find("deliveries")->ifArray();
    sizes.push_back(deliveries.size());
    for (const auto& delivery : deliveries) {
      EXPECT_EQ(*delivery.findString("method"), "item/delta");
      EXPECT_EQ(*delivery.find("params")->find("sequence"), VadedJSONValue(expectedSequence++));
    }
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{64, 36}));
  EXPECT_EQ(withItem([item] { return item->authorizedDeliveries; }), 100U);
  EXPECT_EQ(pageMessages("nativeReady").ifArray()->at(0).findString("scope")->c_str(), std::string("thread"));
  stopLoop(item);
}

TEST_F(ConversationDeliveryLoopTest, APageThatRefusesABatchIsResynchronisedOnAFreshChannel) {
  compose(testing::cueScenario({{"config/read",
                                 {R"({"op": "notify", "method": "item/delta", "params": {"threadId": "thread-1"}})"}}}));
  start();
  const auto item = makeItem(availableRuntime());
  withItem([this, item] { item->setThreadID(thread_); });
  setPageAnswers("[true, true, false]");
  schedule(item);
  ASSERT_TRUE(view_.waitForPage("page.types().includes('modelCatalogState')"));
  const auto first = withItem([item] { return item->deliveryChannel(); });
  const auto cue = openChannel(AgentRuntimeDeliveryScope::runtime());
  ASSERT_TRUE(await(bus_->executeCommand(AgentRuntimeMethod::configRead, VadedJSONObject{}, cue->id(), std::nullopt,
                                         deadlineIn(30s), std::nullopt)));
  ASSERT_TRUE(view_.waitForPage("page.types().filter((t) => t === 'nativeReady').length === 2"));
  EXPECT_EQ(pageMessages("nativeReady").ifArray()->at(1),
            foundation::readJson(R"({"type":"nativeReady","scope":"thread",
      "resetPendingCommands":true,"runtimeConnectionReplaced":false})").value());
  EXPECT_TRUE(eventually(item, [&](auto& current) {
    return current.deliveryChannel() != nullptr && current.deliveryChannel()->id() != first->id();
  }));
  stopLoop(item);
}

}  // namespace
}  // namespace wayfern
