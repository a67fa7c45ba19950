#include "app/shell/application/shell_text.hpp"

#include "app/conversation/window/conversation_window_text.hpp"
#include "app/shared_values/localized_text_catalog.hpp"

namespace wayfern {

namespace {

constexpr LocalizedText kShellEnglish[]{
    {"Settings", "Settings"},
    {"app.launching", "Starting…"},
    {"menu.file", "File"},
    {"menu.window", "Window"},
    {"menu.file.newTask", "New Task"},
    {"menu.openConversation", "Open Conversation"},
    {"menu.settings", "Settings…"},
    {"menu.quit", "Quit Corvane Talvo"},
    {"runtime.restart", "Restart"},
    {"runtime.ready", "The agent is ready."},
    {"runtime.stopping", "The agent is stopping…"},
    {"runtime.stopped", "The agent has stopped."},
    {"runtime.failed", "The agent stopped working:"},
    {"runtime.unavailable", "The agent is not available in this set-up:"},
};

constexpr LocalizedText kShellArabic[]{
    {"Settings", "الإعدادات"}, {"menu.file.newTask", "مهمة جديدة"}, {"menu.quit", "إنهاء Corvane Talvo"},
    {"app.launching", "جارٍ البدء…"}, {"menu.file", "ملف"}, {"menu.window", "نافذة"},
    {"runtime.ready", "الوكيل جاهز."}};

constexpr LocalizedText kShellHebrew[]{
    {"Settings", "הגדרות"}, {"menu.file.newTask", "משימה חדשה"}, {"menu.quit", "צא מ-Corvane Talvo"},
    {"app.launching", "מתחיל…"}, {"menu.file", "קובץ"}, {"menu.window", "חלון"},
    {"runtime.ready", "הסוכן מוכן."}};

const LocalizedTextCatalog& shellTexts() {
  static const LocalizedTextCatalog catalog{
      kShellEnglish, {{WayfernLanguage::arabic, kShellArabic}, {WayfernLanguage::hebrew, kShellHebrew}}};
  return catalog;
}

}  // namespace

std::string shellText(std::string_view key, WayfernLanguage language) {
  if (const auto text = shellTexts().find(key, language)) return std::string(*text);
  // The texts the shell shares with the conversation window (its title, Show Home) are the window's.
  return conversationWindowText(key, language);
}

}  // namespace wayfern
