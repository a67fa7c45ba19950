#pragma once
// The conversations the conversation window shows, made through the application's item composition:
// the chosen thread's, or with no thread a new one. Letting one go retires its item. GTK main context.
#include <filesystem>
#include <functional>
#include <memory>

#include "app/conversation/window/conversation_window_view.hpp"
#include "app/shell/composition/conversation_item_composition.hpp"

namespace wayfern {

struct ConversationWindowItemSource {
  ConversationItemComposition* items = nullptr;  // outlives every conversation it makes; required
  std::filesystem::path resourcesDirectory;
  std::function<WayfernLanguage()> effectiveLanguage;
};

ConversationWindowView::Dependencies::Conversation makeWindowConversation(const ConversationWindowItemSource& source,
                                                                          const ConversationHistorySummary* thread,
                                                                          std::function<void(const ThreadID&)> threadStarted);

}  // namespace wayfern
