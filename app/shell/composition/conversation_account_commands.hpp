#pragma once
// The conversation page's account commands of one web item: the sign-in from the page (with the window
// it brings back), the model-service command, the answers to the screen-capture prompts and the pricing page of its credit and plan
// prompts. Installed on the
// item's assembly; each handler holds the item's command view weakly, as the assembly does.
#include <functional>
#include <memory>
#include <optional>

#include "app/account/account_services/account_service/corvane_account_composition.hpp"
#include "app/conversation/account_bridge/model_service/conversation_model_service_bridge.hpp"
#include "app/conversation/account_bridge/screen_capture/conversation_screen_capture_prompts.hpp"
#include "app/conversation/account_bridge/sign_in/conversation_corvane_sign_in.hpp"
#include "app/conversation/attachment_values/conversation_external_url_opening.hpp"
#include "app/conversation/conversation_item/conversation_web_item_assembly.hpp"
#include "app/shared_values/wayfern_language.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

class ConversationWebItem;

struct ConversationAccountCommandInputs {
  CorvaneAccountAccess accounts;
  // The account's environment and pricing address; none: the pricing page is never opened.
  std::optional<CorvaneAccountWebConfiguration> accountWeb;
  std::function<WayfernLanguage()> effectiveLanguage;  // required
  std::shared_ptr<ConversationExternalURLOpening> externalURLOpener;  // required
  // The VodiDUD connection the page's model-service command works with; none: the command is refused.
  std::shared_ptr<VodiDUDModelServiceActor> vodidudModelService;
  // Asks the hosting window to show a new conversation; none: "selectForNewConversation" is refused.
  std::function<ConversationNewTaskRequestOutcome()> requestNewConversation;
  // Where the agent's turns raise their screen-capture prompts; none: every answer is refused.
  std::shared_ptr<ScreenCapturePermissionPromptCoordinator> screenCapturePrompts;
  foundation::Clock* clock = nullptr;                  // required
};

// What the item's page observations use of them: the sign-in's evidence for the failure report, the
// model-service state sent when a thread is adopted, and the screen-capture prompts, whose observation
// starts and ends with the page's other observations.
struct ConversationAccountCommands {
  std::shared_ptr<ConversationCorvaneSignIn> signIn;
  std::shared_ptr<ConversationModelServiceBridge> modelService;
  std::shared_ptr<ConversationScreenCapturePrompts> screenCapturePrompts;
};

ConversationAccountCommands installConversationAccountCommands(ConversationWebItemAssembly& assembly,
                                                               const std::shared_ptr<ConversationWebItem>& item,
                                                               ConversationAccountCommandInputs inputs);

}  // namespace wayfern
