#pragma once
// ConversationScreenCapturePrompts: a conversation page's share of the screen-capture permission
// prompts. While its observation runs, the page is sent "screenCapturePermissionPromptState" with the
// prompts pending for the page's thread, again after every change; the page answers one with
// "screenCapturePermissionPromptResolve". One per web item; main context only.
#include <memory>
#include <optional>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/conversation/commands/item/conversation_command_item.hpp"
#include "app/conversation/page_bridge/bridge/conversation_bridge_command.hpp"
#include "app/home_settings/screen_capture_prompt/screen_capture_permission_prompt_coordinator.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {

// {"type": "screenCapturePermissionPromptState", "prompts": [{"id", "turnId"}...]}, ids in upper case.
VadedJSONValue screenCapturePermissionPromptStatePayload(const std::vector<ScreenCapturePermissionPrompt>& prompts);

class ConversationScreenCapturePrompts {
 public:
  // Without a coordinator (no agent runtime to raise prompts) nothing is observed and every answer is refused.
  ConversationScreenCapturePrompts(boost::asio::any_io_executor mainExecutor,
                                   std::shared_ptr<ScreenCapturePermissionPromptCoordinator> coordinator);

  // Starts the observation of the item's thread for `generation`; does nothing while a task is held
  // (ended or not), for an item without a thread, or without a runtime or coordinator.
  void startObservation(std::weak_ptr<ConversationCommandItem> item, ConversationDocumentGeneration generation);
  // Gives the observation task up (cancelled when dropped); the next start starts a new one.
  std::optional<foundation::OwnedTask<void>> takeObservation() { return std::exchange(observation_, std::nullopt); }

  // Answers the command exactly once through `item`.
  boost::asio::awaitable<void> resolve(ConversationCommandItem& item, ConversationBridgeCommand command);

 private:
  static boost::asio::awaitable<void> observe(std::weak_ptr<ConversationCommandItem> item,
                                              ConversationDocumentGeneration generation,
                                              std::unique_ptr<ScreenCapturePermissionPromptStream> prompts);

  boost::asio::any_io_executor mainExecutor_;
  std::shared_ptr<ScreenCapturePermissionPromptCoordinator> coordinator_;
  std::optional<foundation::OwnedTask<void>> observation_;
};

}  // namespace wayfern
