#pragma once
// The page's "browserConnectionSetupResolve" commands, carried out by the item's browser setup runner:
// each command sees the item through a page of its own, which answers for the command's request id
// and document, and the runner's failures become the page's failures of the same name.
#include <memory>

#include "app/browser_integration/page_setup/browser_connection_setup_page_failure.hpp"
#include "app/conversation/page_bridge/bridge/conversation_web_item_failure.hpp"

namespace wayfern {

class ConversationBrowserConnectionSetupRunner;
class ConversationWebItemAssembly;

// Installs the item's handler of the command kind; the handler holds the runner and the assembly
// weakly (a closed conversation has no page left to answer).
void installBrowserConnectionSetupCommand(ConversationWebItemAssembly& assembly,
                                          std::shared_ptr<ConversationBrowserConnectionSetupRunner> runner);

ConversationWebItemFailure conversationWebItemFailure(const BrowserConnectionSetupPageFailure& failure);

}  // namespace wayfern
