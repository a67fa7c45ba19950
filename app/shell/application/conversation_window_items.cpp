#include "app/shell/application/conversation_window_items.hpp"

#include "app/conversation/desktop_services/url_opening/macos_conversation_external_url_opener.hpp"

namespace wayfern {

ConversationWindowView::Dependencies::Conversation makeWindowConversation(const ConversationWindowItemSource& source,
                                                                          const ConversationHistorySummary* thread,
                                                                          std::function<void(const ThreadID&)> threadStarted) {
  auto composed = source.items->make(
      {.resourcesDirectory = source.resourcesDirectory,
       .threadID = thread ? std::optional(thread->id.rawValue()) : std::nullopt,
       .effectiveLanguage = source.effectiveLanguage,
       .externalURLOpener = std::make_shared<MacOSConversationExternalURLOpener>(),
       .threadAdopted = std::move(threadStarted)});
  return {composed->item, [items = source.items, composed] { items->retire(composed); }};
}

}  // namespace wayfern
