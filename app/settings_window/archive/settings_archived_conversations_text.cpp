#include "app/settings_window/archive/settings_archived_conversations_text.hpp"

#include "app/conversation/history_list/home_history_text.hpp"
#include "app/shared_values/localized_text_catalog.hpp"

namespace wayfern {

namespace {

constexpr LocalizedText kArchivedConversationsEnglish[]{
    {"common.ok", "OK"},
    {"common.retry", "Retry"},
    {"home.history.empty", "No archived conversations"},
    {"home.history.failed.detail", "Check that the agent is running, then try again."},
    {"home.history.failed.title", "Archived conversations could not be loaded"},
    {"home.history.loadMore", "Load More"},
    {"home.history.loading", "Loading conversations…"},
    {"home.history.operation.failed.detail", "Something went wrong ({})."},
    {"home.history.operation.failed.title", "The Conversation Could Not Be Restored"},
    {"home.history.restore", "Restore"},
    {"home.history.search", "Search"},
};

constexpr LocalizedText kArchivedConversationsArabic[]{
    {"common.ok", "حسنًا"},
    {"common.retry", "إعادة المحاولة"},
    {"home.history.empty", "لا توجد محادثات مؤرشفة"},
    {"home.history.failed.detail", "تحقّق من أن الوكيل يعمل، ثم حاول مجددًا."},
    {"home.history.failed.title", "تعذّر تحميل المحادثات المؤرشفة"},
    {"home.history.loadMore", "تحميل المزيد"},
    {"home.history.loading", "جارٍ تحميل المحادثات…"},
    {"home.history.operation.failed.detail", "حدث خطأ ما ({})."},
    {"home.history.operation.failed.title", "تعذّرت استعادة المحادثة"},
    {"home.history.restore", "استعادة"},
    {"home.history.search", "بحث"},
};

constexpr LocalizedText kArchivedConversationsHebrew[]{
    {"common.ok", "אישור"},
    {"common.retry", "נסה שוב"},
    {"home.history.empty", "אין שיחות בארכיון"},
    {"home.history.failed.detail", "ודא שהסוכן פועל ונסה שוב."},
    {"home.history.failed.title", "לא ניתן לטעון את השיחות שבארכיון"},
    {"home.history.loadMore", "טען עוד"},
    {"home.history.loading", "טוען שיחות…"},
    {"home.history.operation.failed.detail", "משהו השתבש ({})."},
    {"home.history.operation.failed.title", "לא ניתן לשחזר את השיחה"},
    {"home.history.restore", "שחזור"},
    {"home.history.search", "חיפוש"},
};

// A key none of these have is the history list's.
const LocalizedTextCatalog& archivedConversationsTexts() {
  static const LocalizedTextCatalog catalog{kArchivedConversationsEnglish,
                                            {{WayfernLanguage::arabic, kArchivedConversationsArabic},
                                             {WayfernLanguage::hebrew, kArchivedConversationsHebrew}}};
  return catalog;
}

}  // namespace

std::string settingsArchivedConversationsText(std::string_view key, WayfernLanguage language) {
  if (const auto text = archivedConversationsTexts().find(key, language)) return std::string(*text);
  return homeHistoryText(key, language);
}

}  // namespace wayfern
