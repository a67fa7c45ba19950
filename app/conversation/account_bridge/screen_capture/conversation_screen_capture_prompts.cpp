#include "app/conversation/account_bridge/screen_capture/conversation_screen_capture_prompts.hpp"

namespace wayfern {

namespace {

struct Resolution {
  foundation::Uuid promptID;
  bool decline = false;
};

// Exactly {"promptID": UUID text, "decision": "authorize" | "decline"}.
std::optional<Resolution> resolutionOf(const VadedJSONValue& params) {
  const auto* object = params.ifObject();
  if (!object || object->size() != 2) return std::nullopt;
  const auto* promptID = params.findString("promptID");
  const auto* decision = params.findString("decision");
  const auto uuid = promptID ? foundation::Uuid::parse(*promptID) : std::nullopt;
  if (!uuid || !decision || (*decision != "authorize" && *decision != "decline")) return std::nullopt;
  return Resolution{*uuid, *decision == "decline"};
}

}  // namespace

VadedJSONValue screenCapturePermissionPromptStatePayload(const std::vector<ScreenCapturePermissionPrompt>& prompts) {
  VadedJSONArray listed;
  for (const auto& prompt : prompts) {
    listed.push_back(VadedJSONObject{{"id", prompt.id.text()}, {"turnId", prompt.turnID.rawValue()}});
  }
  return VadedJSONObject{{"type", "screenCapturePermissionPromptState"}, {"prompts", std::move(listed)}};
}

ConversationScreenCapturePrompts::ConversationScreenCapturePrompts(
    boost::asio::any_io_executor mainExecutor, std::shared_ptr<ScreenCapturePermissionPromptCoordinator> coordinator)
    : mainExecutor_(std::move(mainExecutor)), coordinator_(std::move(coordinator)) {}

void ConversationScreenCapturePrompts::startObservation(std::weak_ptr<ConversationCommandItem> item,
                                                        ConversationDocumentGeneration generation) {
  const auto held = item.lock();
  if (observation_ || !held || !coordinator_ || !held->runtime().bus()) return;
  const auto threadID = held->threadID();
  if (!threadID) return;
  observation_.emplace(mainExecutor_, observe(std::move(item), generation, coordinator_->addObserver(foundation::Uuid::random(), *threadID)));
}

boost::asio::awaitable<void> ConversationScreenCapturePrompts::observe(
    std::weak_ptr<ConversationCommandItem> item, ConversationDocumentGeneration generation,
    std::unique_ptr<ScreenCapturePermissionPromptStream> prompts) {
  while (auto pending = co_await prompts->next()) {
    const auto held = item.lock();
    if (!held || held->generation() != generation) co_return;
    if (!co_await held->deliverJSON(screenCapturePermissionPromptStatePayload(*pending), generation)) {
      co_await held->closeDeliveryChannel(generation);
      co_return;
    }
  }
}

boost::asio::awaitable<void> ConversationScreenCapturePrompts::resolve(ConversationCommandItem& item,
                                                                       ConversationBridgeCommand command) {
  using Failure = ConversationWebItemFailure;
  const auto resolution = resolutionOf(command.params);
  if (!resolution || !coordinator_ || !item.runtime().bus()) {
    co_await item.sendFailure(Failure::invalidScreenCapturePermissionPromptRequest(), command.requestID,
                              command.generation);
    co_return;
  }
  const auto resolved = coordinator_->resolvePrompt(resolution->promptID, resolution->decline);
  if (!resolved) {
    co_await item.sendFailure(Failure::screenCapturePermissionPrompt(resolved.error()), command.requestID,
                              command.generation);
    co_return;
  }
  VadedJSONObject result;
  result.emplace("resolved", true);
  co_await item.deliverCommandResult(std::move(result), command.requestID, command.generation);
}

}  // namespace wayfern
