#pragma once
// The conversation page's account commands of one web item: the sign-in from the page (with the window
// it brings back) and the pricing page of its credit and plan prompts. Installed on the
// item's assembly; each handler holds the item's command view weakly, as the assembly does.
#include <functional>
#include <memory>
#include <optional>

#include "app/account/account_services/account_service/corvane_account_composition.hpp"
#include "app/conversation/attachments/conversation_external_url_opening.hpp"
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
  foundation::Clock* clock = nullptr;                  // required
};

void installConversationAccountCommands(ConversationWebItemAssembly& assembly, const std::shared_ptr<ConversationWebItem>& item,
                                        ConversationAccountCommandInputs inputs);

}  // namespace wayfern
