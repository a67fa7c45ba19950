#include "app/companion/header/companion_header_text.hpp"

#include "app/conversation/history_list/home_text.hpp"
#include "app/conversation/window/conversation_window_text.hpp"
#include "app/home_settings/settings_adapters/wayfern_localized_view.hpp"
#include "app/shared_values/localized_text_catalog.hpp"

namespace wayfern {
namespace {

constexpr LocalizedText kEnglish[]{
    {"companion.header.followingLabel", "Following"},
    {"companion.window.title", "Companion for {}"},
    {"companion.header.history", "History"},
    {"companion.header.newTask", "New Task"},
    {"companion.header.history.title", "History"},
    {"companion.header.history.loading", "Loading history"},
    {"companion.header.history.empty", "No conversations yet"},
    {"companion.header.history.failed", "History could not be loaded"},
    {"companion.header.history.opening", "Opening conversation…"},
    {"companion.header.history.binding", "Linking conversation to this window…"},
    {"companion.header.history.openFailed", "The conversation could not be opened."},
    {"companion.header.history.bindingNotUpdated", "This window could not be linked to the conversation."},
    {"companion.header.history.bindingSyncFailed",
     "The conversation was linked, but the companion could not follow it."},
    {"common.close", "Close"},
};

constexpr LocalizedText kHebrew[]{
    {"companion.header.followingLabel", "עוקב אחרי"},
    {"companion.window.title", "מלווה עבור {}"},
    {"companion.header.history", "היסטוריה"},
    {"companion.header.newTask", "משימה חדשה"},
    {"companion.header.history.title", "היסטוריה"},
    {"companion.header.history.empty", "אין עדיין שיחות"},
    {"companion.header.history.failed", "לא ניתן לטעון את ההיסטוריה"},
    {"common.close", "סגירה"},
};

constexpr LocalizedText kArabic[]{
    {"companion.header.followingLabel", "يتابع"},
    {"companion.window.title", "المرافق لـ{}"},
    {"companion.header.history", "السجل"},
    {"companion.header.newTask", "مهمة جديدة"},
    {"companion.header.history.title", "السجل"},
    {"companion.header.history.empty", "لا توجد محادثات بعد"},
    {"companion.header.history.failed", "تعذر تحميل السجل"},
    {"common.close", "إغلاق"},
};

const LocalizedTextCatalog& companionHeaderTexts() {
  static const LocalizedTextCatalog catalog{kEnglish,
                                            {{WayfernLanguage::hebrew, kHebrew}, {WayfernLanguage::arabic, kArabic}}};
  return catalog;
}

}  // namespace

std::string companionHeaderText(std::string_view key, WayfernLanguage language) {
  if (const auto own = companionHeaderTexts().find(key, language)) return std::string(*own);
  if (const auto shared = homeTextIfPresent(key, language)) return std::string(*shared);
  return conversationWindowText(key, language);
}

std::string companionWindowTitle(std::string_view application, WayfernLanguage language) {
  std::string title = companionHeaderText("companion.window.title", language);
  if (const auto at = title.find("{}"); at != std::string::npos) title.replace(at, 2, application);
  return title;
}

WayfernLanguage companionHeaderLanguage(GtkWidget* widget) {
  const auto locale = wayfernLocaleIdentifier(widget);
  if (!locale) return WayfernLanguage::english;
  return wayfernLanguageFromLocaleIdentifier(*locale).value_or(WayfernLanguage::english);
}

}  // namespace wayfern
