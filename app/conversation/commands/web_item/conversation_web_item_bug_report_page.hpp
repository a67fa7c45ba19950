#pragma once
// The page of a conversation's bug-report forms: the web item's current document and web view, the page
// script run in the view's main frame. Main thread only; the item is held weakly.
#include <memory>

#include "app/conversation/commands/feedback/conversation_bug_reports.hpp"

namespace wayfern {

class ConversationWebItem;

std::shared_ptr<ConversationBugReportPage> conversationWebItemBugReportPage(std::weak_ptr<ConversationWebItem> item);

}  // namespace wayfern
