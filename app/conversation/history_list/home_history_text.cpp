#include "app/conversation/history_list/home_history_text.hpp"

#include <map>

namespace wayfern {

namespace {

using HomeHistoryCatalog = std::map<std::string_view, std::string_view, std::less<>>;

const HomeHistoryCatalog& englishHomeHistoryTexts() {
  static const HomeHistoryCatalog texts{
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
  return texts;
}

const HomeHistoryCatalog* homeHistoryTextsOf(WayfernLanguage language) {
  static const HomeHistoryCatalog hebrew{
      {"home.thread.untitled", "שיחה ללא שם"},
      {"home.recent.failed.title", "השיחות האחרונות אינן זמינות"},
  };
  static const HomeHistoryCatalog arabic{
      {"home.thread.untitled", "محادثة بلا عنوان"},
      {"home.recent.failed.title", "المحادثات الأخيرة غير متاحة"},
  };
  switch (language) {
    case WayfernLanguage::hebrew: return &hebrew;
    case WayfernLanguage::arabic: return &arabic;
    default: return nullptr;
  }
}

}  // namespace

std::string homeHistoryText(std::string_view key, WayfernLanguage language) {
  if (const auto* texts = homeHistoryTextsOf(language)) {
    if (const auto found = texts->find(key); found != texts->end()) return std::string(found->second);
  }
  const auto& texts = englishHomeHistoryTexts();
  if (const auto found = texts.find(key); found != texts.end()) return std::string(found->second);
  return std::string(key);
}

}  // namespace wayfern
