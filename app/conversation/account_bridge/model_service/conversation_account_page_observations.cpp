#include "app/conversation/account_bridge/model_service/conversation_account_page_observations.hpp"

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

ConversationAccountPageObservations::ConversationAccountPageObservations(
    std::shared_ptr<ConversationPageObservations> inner, std::shared_ptr<ConversationModelServiceBridge> modelService,
    std::shared_ptr<ConversationScreenCapturePrompts> screenCapturePrompts, std::weak_ptr<ConversationCommandItem> item)
    : inner_(std::move(inner)),
      modelService_(std::move(modelService)),
      screenCapturePrompts_(std::move(screenCapturePrompts)),
      item_(std::move(item)) {
  if (!inner_ || !modelService_ || !screenCapturePrompts_) {
    foundation::contractViolation("the page's observations need the product-state ones, the model service and the prompts");
  }
}

boost::asio::awaitable<void> ConversationAccountPageObservations::cancelAndWait() {
  auto modelService = modelService_->takeObservation();
  auto prompts = screenCapturePrompts_->takeObservation();
  if (modelService) modelService->cancel();
  if (prompts) prompts->cancel();
  // The inner observations give their handles up before their first suspension.
  co_await inner_->cancelAndWait();
  if (modelService) (void)co_await modelService->join();
  if (prompts) (void)co_await prompts->join();
}

void ConversationAccountPageObservations::cancel() {
  inner_->cancel();
  (void)modelService_->takeObservation();
  (void)screenCapturePrompts_->takeObservation();
}

boost::asio::awaitable<bool> ConversationAccountPageObservations::deliverModelCatalogState(
    ConversationDocumentGeneration generation) {
  co_return co_await inner_->deliverModelCatalogState(generation);
}

void ConversationAccountPageObservations::start(ConversationDocumentGeneration generation) {
  inner_->start(generation);
  screenCapturePrompts_->startObservation(item_, generation);
}

}  // namespace wayfern
