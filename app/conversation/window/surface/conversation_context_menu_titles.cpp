#include "app/conversation/window/surface/conversation_context_menu_titles.hpp"

#include "app/conversation/window/conversation_window_text.hpp"

namespace wayfern {

namespace {

std::optional<std::string> lookUp(const ConversationStringTable& table, std::string_view key, WayfernLanguage language) {
  return table ? table(key, language) : conversationWindowTextIfPresent(key, language);
}

}  // namespace

ConversationFileMenuTitles localizedFileMenuTitles(WayfernLanguage language, const ConversationStringTable& table) {
  const auto title = [&](std::string_view key, std::string_view english) {
    return lookUp(table, key, language).value_or(std::string(english));
  };
  return {title("conversation.file.open", "Open"), title("conversation.file.openWith", "Open With"),
          title("conversation.file.default", "Default"),
          // The desktop's file manager, named generically.
          title("conversation.file.reveal", "Show in Files"), title("conversation.file.copyPath", "Copy Path")};
}

ConversationLinkContextMenuTitles localizedLinkContextMenuTitles(WayfernLanguage language,
                                                                 const ConversationStringTable& table) {
  const auto title = [&](std::string_view key) { return lookUp(table, key, language).value_or(std::string(key)); };
  return {title("conversation.link.openInDefaultBrowser"), title("conversation.link.copy"),
          title("conversation.link.download")};
}

}  // namespace wayfern
