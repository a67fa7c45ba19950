#pragma once
// The conversation page's account commands of one web item: the sign-in from the page (with the window
// it brings back) and, later, the model-service, screen-capture and pricing bridges. Installed on the
// item's assembly; each handler holds the item's command view weakly, as the assembly does.
#include <functional>
#include <memory>

#include "app/account/account_services/account_service/corvane_account_composition.hpp"
#include "app/conversation/conversation_item/conversation_web_item_assembly.hpp"
#include "app/shared_values/wayfern_language.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

class ConversationWebItem;

struct ConversationAccountCommandInputs {
  CorvaneAccountAccess accounts;
  std::function<WayfernLanguage()> effectiveLanguage;  // required
  foundation::Clock* clock = nullptr;                  // required
};

void installConversationAccountCommands(ConversationWebItemAssembly& assembly, const std::shared_ptr<ConversationWebItem>& item,
                                        ConversationAccountCommandInputs inputs);

}  // namespace wayfern
