#pragma once
// A web item as the account and model bridge sees it, for its tests: a document generation, a thread
// and workspace the test sets, and a record of everything sent to the page. A test can make the page
// refuse messages, or hold every delivery until it lets them through (deliveries in progress).
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <memory>
#include <vector>

#include "app/conversation/account_bridge/item/conversation_account_bridge_item.hpp"

namespace wayfern::testing {

class RecordingAccountBridgeItem final : public ConversationAccountBridgeItem {
 public:
  struct Delivery {
    VadedJSONValue message;
    ConversationDocumentGeneration generation;
  };
  struct Answer {
    std::string requestID;
    std::optional<VadedJSONValue> result;
    std::optional<ConversationWebItemFailure> failure;
  };

  explicit RecordingAccountBridgeItem(boost::asio::any_io_executor executor) : executor_(std::move(executor)) {}

  std::optional<ConversationDocumentGeneration> generation() const override { return document; }
  std::optional<ThreadID> threadID() const override { return thread; }
  std::optional<std::filesystem::path> workspaceURL() const override { return workspace; }

  boost::asio::awaitable<bool> deliverJSON(VadedJSONValue message, ConversationDocumentGeneration of) override {
    if (holding) {
      const auto* type = message.findString("type");
      heldTypes.push_back(type ? *type : std::string());
      // A held delivery waits for `release`, or fails the test's patience after a minute.
      auto gate = std::make_shared<boost::asio::steady_timer>(executor_, std::chrono::minutes(1));
      gates_.push_back(gate);
      boost::system::error_code released;
      co_await gate->async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, released));
    }
    deliveries.push_back({std::move(message), of});
    co_return pageAccepts;
  }
  boost::asio::awaitable<bool> deliverCommandResult(VadedJSONValue result, std::string requestID,
                                                    ConversationDocumentGeneration) override {
    answers.push_back({std::move(requestID), std::move(result), std::nullopt});
    co_return pageAccepts;
  }
  boost::asio::awaitable<void> sendFailure(ConversationWebItemFailure failure, std::string requestID,
                                           ConversationDocumentGeneration) override {
    answers.push_back({std::move(requestID), std::nullopt, std::move(failure)});
    co_return;
  }
  boost::asio::awaitable<void> closeDeliveryChannel(ConversationDocumentGeneration of) override {
    closedChannels.push_back(of);
    co_return;
  }
  void setLayoutDirection(ConversationLayoutDirection direction) override { directions.push_back(direction); }

  // Lets every held delivery through; later ones are no longer held.
  void release() {
    holding = false;
    for (const auto& gate : std::exchange(gates_, {})) gate->cancel();
  }
  std::size_t heldDeliveries() const { return gates_.size(); }

  // The messages of one "type", in the order the page received them.
  std::vector<VadedJSONValue> messagesOfType(std::string_view type) const {
    std::vector<VadedJSONValue> found;
    for (const auto& delivery : deliveries) {
      const auto* kind = delivery.message.findString("type");
      if (kind && *kind == type) found.push_back(delivery.message);
    }
    return found;
  }

  std::optional<ConversationDocumentGeneration> document = ConversationDocumentGeneration::random();
  std::optional<ThreadID> thread;
  std::optional<std::filesystem::path> workspace;
  bool pageAccepts = true;
  bool holding = false;
  std::vector<Delivery> deliveries;
  std::vector<std::string> heldTypes;  // the "type" of each delivery that was held
  std::vector<Answer> answers;
  std::vector<ConversationDocumentGeneration> closedChannels;
  std::vector<ConversationLayoutDirection> directions;

 private:
  boost::asio::any_io_executor executor_;
  std::vector<std::shared_ptr<boost::asio::steady_timer>> gates_;
};

}  // namespace wayfern::testing
