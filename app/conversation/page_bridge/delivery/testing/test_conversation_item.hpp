#pragma once
// The web item's state as the deliveries and the delivery loop see it, for their tests: a document
// with its generation and epoch, the page of a real web view, the runtime, the channel and the loop's
// task. Lives on `mainExecutor` like the item; the observation and attachment services of the item
// are not part of these tests, so it only counts their use. The model-catalog state is sent as a
// plain "modelCatalogState" message.
#include <memory>
#include <optional>
#include <vector>

#include "app/conversation/page_bridge/delivery/conversation_delivery_loop_host.hpp"
#include "app/conversation/page_bridge/delivery/conversation_page_deliveries.hpp"

namespace wayfern::testing {

// `Host` is the interface under test: the delivery loop's, or one that extends it.
template <typename Host>
class TestConversationItemOf : public Host, public std::enable_shared_from_this<TestConversationItemOf<Host>> {
 public:
  TestConversationItemOf(boost::asio::any_io_executor mainExecutor, foundation::Clock& clock,
                       foundation::BlockingExecutor& encoding, AgentRuntimeService runtime,
                       std::shared_ptr<ConversationPageScripting> page)
      : mainExecutor_(std::move(mainExecutor)),
        clock_(clock),
        encoding_(encoding),
        runtime_(std::move(runtime)),
        page_(std::move(page)),
        generation_(ConversationDocumentGeneration::random()),
        transferEpoch_(ConversationTransferEpoch::random()) {}

  std::optional<ConversationDocumentGeneration> generation() const override { return generation_; }
  std::optional<ConversationTransferEpoch> transferEpoch() const override { return transferEpoch_; }
  void setTransferEpoch(ConversationTransferEpoch epoch) override { transferEpoch_ = epoch; }
  std::shared_ptr<ConversationPageScripting> pageScripting() const override { return page_; }
  std::optional<ThreadID> threadID() const override { return threadID_; }
  void setLastFailure(ConversationWebItemFailure failure) override { lastFailure_ = std::move(failure); }
  ConversationJavaScriptDeliveryGate& javaScriptDeliveryGate() override { return gate_; }
  foundation::BlockingExecutor& encodingExecutor() override { return encoding_; }
  AgentRuntimeService runtime() const override { return runtime_; }
  std::shared_ptr<AgentRuntimeDeliveryChannel> deliveryChannel() const override { return channel_; }
  void setDeliveryChannel(std::shared_ptr<AgentRuntimeDeliveryChannel> channel) override { channel_ = std::move(channel); }

  boost::asio::any_io_executor mainExecutor() const override { return mainExecutor_; }
  foundation::Clock& clock() override { return clock_; }
  bool deliveryNeedsRetry() const override { return deliveryNeedsRetry_; }
  void setDeliveryNeedsRetry(bool needsRetry) override { deliveryNeedsRetry_ = needsRetry; }
  std::optional<foundation::OwnedTask<void>>& deliveryTask() override { return deliveryTask_; }
  boost::asio::awaitable<void> cancelNativeObservationTasks() override {
    ++observationStops;
    co_return;
  }
  boost::asio::awaitable<bool> deliverModelCatalogState(ConversationDocumentGeneration generation) override {
    // Named first: g++ 12 may destroy a temporary inside a co_await expression twice.
    std::shared_ptr<ConversationPageDeliveryHost> self = this->shared_from_this();
    auto message = modelCatalogStateMessage();
    co_return co_await deliverJSON(std::move(self), std::move(message), generation);
  }
  void startNativeObservations(ConversationDocumentGeneration) override { ++observationStarts; }
  void takeInDeliveries(const std::vector<AgentRuntimeDelivery>& deliveries) override {
    authorizedDeliveries += deliveries.size();
  }

  // What a test changes or reads, on the main executor.
  void replaceDocument() {
    generation_ = ConversationDocumentGeneration::random();
    transferEpoch_ = ConversationTransferEpoch::random();
  }
  void endDocument() {
    generation_.reset();
    transferEpoch_.reset();
  }
  void setThreadID(std::optional<ThreadID> threadID) { threadID_ = std::move(threadID); }
  const std::optional<ConversationWebItemFailure>& lastFailure() const { return lastFailure_; }

  int observationStops = 0;
  int observationStarts = 0;
  std::size_t authorizedDeliveries = 0;

 private:
  static VadedJSONValue modelCatalogStateMessage() { return VadedJSONObject{{"type", "modelCatalogState"}}; }

  boost::asio::any_io_executor mainExecutor_;
  foundation::Clock& clock_;
  foundation::BlockingExecutor& encoding_;
  AgentRuntimeService runtime_;
  std::shared_ptr<ConversationPageScripting> page_;
  std::optional<ConversationDocumentGeneration> generation_;
  std::optional<ConversationTransferEpoch> transferEpoch_;
  std::optional<ThreadID> threadID_;
  std::optional<ConversationWebItemFailure> lastFailure_;
  ConversationJavaScriptDeliveryGate gate_;
  std::shared_ptr<AgentRuntimeDeliveryChannel> channel_;
  bool deliveryNeedsRetry_ = false;
  std::optional<foundation::OwnedTask<void>> deliveryTask_;
};

using TestConversationItem = TestConversationItemOf<ConversationDeliveryLoopHost>;

}  // namespace wayfern::testing
