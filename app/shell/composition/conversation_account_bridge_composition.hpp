#pragma once
// Joins the account and model bridge to one composed conversation item: its observations of the catalog,
// the account, the settings and the language on the item's bridge, and the composer's commands on its
// assembly. The item's owner keeps the bridge's view of the item as long as the item.
#include <functional>
#include <memory>

#include "app/conversation/account_bridge/composer/conversation_composer_commands.hpp"
#include "app/conversation/account_bridge/observations/conversation_native_observations.hpp"
#include "app/conversation/conversation_item/conversation_web_item_assembly.hpp"

namespace wayfern {

// The page's observations are the catalog, account, settings and language ones, joined by `more` (the
// model-service and screen-capture ones) when given.
using ConversationMoreObservations =
    std::function<std::shared_ptr<ConversationPageObservations>(std::shared_ptr<ConversationPageObservations>)>;

std::shared_ptr<ConversationAccountBridgeItem> composeAccountBridge(const std::shared_ptr<ConversationWebItemBridge>& bridge,
                                                                    ConversationWebItemAssembly& assembly,
                                                                    ConversationObservedServices observed,
                                                                    ConversationComposerServices composer,
                                                                    const ConversationMoreObservations& more = {});

}  // namespace wayfern
