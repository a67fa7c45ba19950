#include "app/conversation/history_list/home_history_text.hpp"

#include "app/shared_values/localized_text_catalog.hpp"

namespace wayfern {

namespace {

constexpr LocalizedText kHomeHistoryEnglish[]{
    {"common.retry", "Retry"},
    {"home.history.archive", "Archive"},
    {"home.history.restore", "Restore"},
    {"home.history.search", "Search"},
    {"home.recent.empty.detail", "Conversations you start appear here."},
    {"home.recent.empty.title", "No conversations yet"},
    {"home.recent.failed.detail", "Check that the agent is running, then try again."},
    {"home.recent.failed.title", "Recent conversations are unavailable"},
    {"home.recent.loading", "Loading conversations…"},
    {"home.recent.title", "Recent Conversations"},
    {"home.recent.viewAll", "View All"},
    {"home.thread.timestamp.justNow", "Just now"},
    {"home.thread.untitled", "Untitled conversation"},
};

constexpr LocalizedText kHomeHistoryHebrew[]{
    {"common.retry", "נסה שוב"},
    {"home.history.archive", "העבר לארכיון"},
    {"home.history.restore", "שחזור"},
    {"home.history.search", "חיפוש"},
    {"home.recent.empty.detail", "שיחות שתתחיל יופיעו כאן."},
    {"home.recent.empty.title", "אין עדיין שיחות"},
    {"home.recent.failed.detail", "ודא שהסוכן פועל ונסה שוב."},
    {"home.recent.failed.title", "השיחות האחרונות אינן זמינות"},
    {"home.recent.loading", "טוען שיחות…"},
    {"home.recent.title", "שיחות אחרונות"},
    {"home.recent.viewAll", "הצג הכול"},
    {"home.thread.timestamp.justNow", "ממש עכשיו"},
    {"home.thread.untitled", "שיחה ללא שם"},
};

constexpr LocalizedText kHomeHistoryArabic[]{
    {"common.retry", "إعادة المحاولة"},
    {"home.history.archive", "أرشفة"},
    {"home.history.restore", "استعادة"},
    {"home.history.search", "بحث"},
    {"home.recent.empty.detail", "تظهر هنا المحادثات التي تبدؤها."},
    {"home.recent.empty.title", "لا توجد محادثات بعد"},
    {"home.recent.failed.detail", "تحقّق من أن الوكيل يعمل، ثم حاول مجددًا."},
    {"home.recent.failed.title", "المحادثات الأخيرة غير متاحة"},
    {"home.recent.loading", "جارٍ تحميل المحادثات…"},
    {"home.recent.title", "المحادثات الأخيرة"},
    {"home.recent.viewAll", "عرض الكل"},
    {"home.thread.timestamp.justNow", "الآن"},
    {"home.thread.untitled", "محادثة بلا عنوان"},
};

const LocalizedTextCatalog& homeHistoryTexts() {
  static const LocalizedTextCatalog catalog{
      kHomeHistoryEnglish, {{WayfernLanguage::hebrew, kHomeHistoryHebrew}, {WayfernLanguage::arabic, kHomeHistoryArabic}}};
  return catalog;
}

}  // namespace

WayfernLanguage homeHistoryTextsLanguage(WayfernLanguage language) {
  return homeHistoryTexts().languageCoveringEveryKey(language);
}

std::string homeHistoryText(std::string_view key, WayfernLanguage language) {
  return homeHistoryTexts().text(key, language);
}

}  // namespace wayfern
