#pragma once
// The titles of the two menus a conversation page can open, in the interface language: a local file's
// menu and a link's menu. A file title missing from the string table takes its English default; a link
// title has none, so a missing one shows its key.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/shared_values/wayfern_language.hpp"
#include "app/conversation/page_bridge/web_view/conversation_link_context_menu.hpp"

namespace wayfern {

struct ConversationFileMenuTitles {
  std::string open;
  std::string openWith;
  std::string defaultApplication;
  std::string reveal;
  std::string copyPath;
  friend bool operator==(const ConversationFileMenuTitles&, const ConversationFileMenuTitles&) = default;
};

// A string table: the key's text in the language, or none.
using ConversationStringTable = std::function<std::optional<std::string>(std::string_view key, WayfernLanguage)>;

// The application's own table by default.
ConversationFileMenuTitles localizedFileMenuTitles(WayfernLanguage language, const ConversationStringTable& table = {});
ConversationLinkContextMenuTitles localizedLinkContextMenuTitles(WayfernLanguage language,
                                                                 const ConversationStringTable& table = {});

}  // namespace wayfern
