#pragma once
// Joins the account and model bridge to one composed conversation item: its observations of the catalog,
// the account, the settings and the language on the item's bridge, and the composer's commands on its
// assembly. The item's owner keeps the bridge's view of the item as long as the item.
#include <memory>

#include "app/conversation/account_bridge/composer/conversation_composer_commands.hpp"
#include "app/conversation/account_bridge/observations/conversation_native_observations.hpp"
#include "app/conversation/conversation_item/conversation_web_item_assembly.hpp"

namespace wayfern {

std::shared_ptr<ConversationAccountBridgeItem> composeAccountBridge(const std::shared_ptr<ConversationWebItemBridge>& bridge,
                                                                    ConversationWebItemAssembly& assembly,
                                                                    ConversationObservedServices observed,
                                                                    ConversationComposerServices composer);

}  // namespace wayfern
