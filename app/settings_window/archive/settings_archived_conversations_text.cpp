#include "app/settings_window/archive/settings_archived_conversations_text.hpp"

#include "app/conversation/history_list/home_text.hpp"
#include "app/shared_values/localized_text_catalog.hpp"

namespace wayfern {

namespace {

constexpr LocalizedText kArchivedConversationsEnglish[]{
    {"common.ok", "OK"},
    {"common.retry", "Retry"},
};

constexpr LocalizedText kArchivedConversationsArabic[]{
    {"common.ok", "حسنًا"},
    {"common.retry", "إعادة المحاولة"},
};

constexpr LocalizedText kArchivedConversationsHebrew[]{
    {"common.ok", "אישור"},
    {"common.retry", "נסה שוב"},
};

// A key none of these have is the shared home catalog's.

}  // namespace

const LocalizedTextCatalog& settingsArchivedConversationsTextCatalog() {
  static const LocalizedTextCatalog catalog{kArchivedConversationsEnglish,
                                            {{WayfernLanguage::arabic, kArchivedConversationsArabic},
                                             {WayfernLanguage::hebrew, kArchivedConversationsHebrew}}};
  return catalog;
}

std::string settingsArchivedConversationsText(std::string_view key, WayfernLanguage language) {
  if (const auto text = settingsArchivedConversationsTextCatalog().find(key, language)) return std::string(*text);
  return homeText(key, language);
}

}  // namespace wayfern
