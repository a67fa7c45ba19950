#include "app/conversation/page_bridge/delivery/conversation_javascript_delivery_gate.hpp"

#include <gtest/gtest.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/spawned_task.hpp"

#include <string>
#include <vector>

namespace wayfern {
namespace {

using GateRequestKind = ConversationJavaScriptDeliveryGate::RequestKind;

// Requests named by the test; `admitted` lists their names in admission order.
class DeliveryGateScenario {
 public:
  void request(std::string name, GateRequestKind kind) {
    foundation::spawnTask(
        io_,
        [this, name, kind]() -> boost::asio::awaitable<void> {
          co_await gate_.enqueue(kind);
          admitted_.push_back(name);
        }, "delivery gate entry");
    io_.poll();
  }
  void requestCancelled(std::string name, GateRequestKind kind) {
    foundation::spawnTask(
        io_,
        [this, name, kind]() -> boost::asio::awaitable<void> {
          co_await gate_.enqueue(kind);
          admitted_.push_back(name);
        }, "delivery gate entry", signal_.slot());
    io_.poll();
    signal_.emit(boost::asio::cancellation_type::terminal);
    io_.poll();
  }
  void finishTransfer() {
    gate_.finishTransfer();
    io_.poll();
  }
  void finishExclusive() {
    gate_.finishExclusive();
    io_.poll();
  }
  const std::vector<std::string>& admitted() const { return admitted_; }
  const ConversationJavaScriptDeliveryGate& gate() const { return gate_; }

 private:
  boost::asio::io_context io_;
  foundation::test_support::PollGuard guard_ = boost::asio::make_work_guard(io_);
  boost::asio::cancellation_signal signal_;
  ConversationJavaScriptDeliveryGate gate_;
  std::vector<std::string> admitted_;
};

using Names = std::vector<std::string>;

TEST(ConversationJavaScriptDeliveryGate, AdmitsFourTransfersAndTheFifthWhenOneFinishes) {
  DeliveryGateScenario scenario;
  for (const char* name : {"t1", "t2", "t3", "t4", "t5"}) scenario.request(name, GateRequestKind::transfer);
  EXPECT_EQ(scenario.admitted(), (Names{"t1", "t2", "t3", "t4"}));
  EXPECT_EQ(scenario.gate().activeTransfers(), 4);
  scenario.finishTransfer();
  EXPECT_EQ(scenario.admitted(), (Names{"t1", "t2", "t3", "t4", "t5"}));
  EXPECT_EQ(scenario.gate().activeTransfers(), 4);
}

TEST(ConversationJavaScriptDeliveryGate, WaitingExclusiveHoldsBackLaterTransfersThoughASlotIsFree) {
  DeliveryGateScenario scenario;
  scenario.request("t1", GateRequestKind::transfer);
  scenario.request("t2", GateRequestKind::transfer);
  scenario.request("x", GateRequestKind::exclusive);
  scenario.request("t3", GateRequestKind::transfer);
  EXPECT_EQ(scenario.admitted(), (Names{"t1", "t2"}));
  scenario.finishTransfer();
  EXPECT_EQ(scenario.admitted(), (Names{"t1", "t2"}));
  scenario.finishTransfer();
  EXPECT_EQ(scenario.admitted(), (Names{"t1", "t2", "x"}));
  EXPECT_TRUE(scenario.gate().exclusiveActive());
  EXPECT_EQ(scenario.gate().activeTransfers(), 0);
  scenario.finishExclusive();
  EXPECT_EQ(scenario.admitted(), (Names{"t1", "t2", "x", "t3"}));
}

TEST(ConversationJavaScriptDeliveryGate, ExclusiveOnAnIdleGateRunsAloneAndConsecutiveExclusivesNeverOverlap) {
  DeliveryGateScenario scenario;
  scenario.request("x1", GateRequestKind::exclusive);
  scenario.request("t", GateRequestKind::transfer);
  scenario.request("x2", GateRequestKind::exclusive);
  EXPECT_EQ(scenario.admitted(), (Names{"x1"}));
  scenario.finishExclusive();
  EXPECT_EQ(scenario.admitted(), (Names{"x1", "t"}));
  scenario.finishTransfer();
  EXPECT_EQ(scenario.admitted(), (Names{"x1", "t", "x2"}));
}

TEST(ConversationJavaScriptDeliveryGate, FinishingAnExclusiveAdmitsEveryQueuedTransferInOnePass) {
  DeliveryGateScenario scenario;
  scenario.request("x", GateRequestKind::exclusive);
  for (const char* name : {"t1", "t2", "t3"}) scenario.request(name, GateRequestKind::transfer);
  scenario.finishExclusive();
  EXPECT_EQ(scenario.admitted(), (Names{"x", "t1", "t2", "t3"}));
  EXPECT_EQ(scenario.gate().activeTransfers(), 3);
  EXPECT_EQ(scenario.gate().waitingRequestCount(), 0U);
}

TEST(ConversationJavaScriptDeliveryGate, ACancelledWaiterKeepsItsPlaceAndIsAdmittedInItsTurn) {
  DeliveryGateScenario scenario;
  scenario.request("x", GateRequestKind::exclusive);
  scenario.requestCancelled("cancelled", GateRequestKind::transfer);
  EXPECT_EQ(scenario.gate().waitingRequestCount(), 1U);
  scenario.finishExclusive();
  EXPECT_EQ(scenario.admitted(), (Names{"x", "cancelled"}));
}

TEST(ConversationJavaScriptDeliveryGateDeathTest, FinishingWhatWasNotAdmittedStopsTheProcess) {
  EXPECT_DEATH(ConversationJavaScriptDeliveryGate().finishTransfer(), "finishTransfer");
  EXPECT_DEATH(ConversationJavaScriptDeliveryGate().finishExclusive(), "finishExclusive");
}

}  // namespace
}  // namespace wayfern
