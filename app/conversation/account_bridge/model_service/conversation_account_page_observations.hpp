#pragma once
// ConversationAccountPageObservations: the page's observations as the bridge starts and ends them: the
// product-state and language observations of `inner`, and beside them the screen-capture prompts of the
// page's thread (started with the others) and the model-service snapshots (started by the page's first
// "modelService" command, ended with the others). Main context only.
#include <memory>

#include "app/conversation/account_bridge/model_service/conversation_model_service_bridge.hpp"
#include "app/conversation/account_bridge/screen_capture/conversation_screen_capture_prompts.hpp"
#include "app/conversation/page_bridge/item_bridge/conversation_page_observations.hpp"

namespace wayfern {

class ConversationAccountPageObservations final : public ConversationPageObservations {
 public:
  ConversationAccountPageObservations(std::shared_ptr<ConversationPageObservations> inner,
                                      std::shared_ptr<ConversationModelServiceBridge> modelService,
                                      std::shared_ptr<ConversationScreenCapturePrompts> screenCapturePrompts,
                                      std::weak_ptr<ConversationCommandItem> item);

  // Every handle is given up before anything suspends; then each task is cancelled and awaited in turn.
  boost::asio::awaitable<void> cancelAndWait() override;
  void cancel() override;
  boost::asio::awaitable<bool> deliverModelCatalogState(ConversationDocumentGeneration generation) override;
  void start(ConversationDocumentGeneration generation) override;

 private:
  std::shared_ptr<ConversationPageObservations> inner_;
  std::shared_ptr<ConversationModelServiceBridge> modelService_;
  std::shared_ptr<ConversationScreenCapturePrompts> screenCapturePrompts_;
  std::weak_ptr<ConversationCommandItem> item_;
};

}  // namespace wayfern
