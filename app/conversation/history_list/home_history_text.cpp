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
    {"home.thread.untitled", "שיחה ללא שם"},
    {"home.recent.failed.title", "השיחות האחרונות אינן זמינות"},
};

constexpr LocalizedText kHomeHistoryArabic[]{
    {"home.thread.untitled", "محادثة بلا عنوان"},
    {"home.recent.failed.title", "المحادثات الأخيرة غير متاحة"},
};

const LocalizedTextCatalog& homeHistoryTexts() {
  static const LocalizedTextCatalog catalog{
      kHomeHistoryEnglish, {{WayfernLanguage::hebrew, kHomeHistoryHebrew}, {WayfernLanguage::arabic, kHomeHistoryArabic}}};
  return catalog;
}

}  // namespace

std::string homeHistoryText(std::string_view key, WayfernLanguage language) {
  return homeHistoryTexts().text(key, language);
}

}  // namespace wayfern
