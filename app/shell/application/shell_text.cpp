#include "app/shell/application/shell_text.hpp"

#include <map>

#include "app/conversation/window/conversation_window_text.hpp"

namespace wayfern {

namespace {

using Catalog = std::map<std::string_view, std::string_view, std::less<>>;

const Catalog& englishTexts() {
  static const Catalog texts{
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
  return texts;
}

const Catalog* textsOf(WayfernLanguage language) {
  static const Catalog arabic{
      {"Settings", "الإعدادات"}, {"menu.file.newTask", "مهمة جديدة"}, {"menu.quit", "إنهاء Corvane Talvo"},
      {"app.launching", "جارٍ البدء…"}, {"menu.file", "ملف"}, {"menu.window", "نافذة"},
      {"runtime.ready", "الوكيل جاهز."}};
  static const Catalog hebrew{
      {"Settings", "הגדרות"}, {"menu.file.newTask", "משימה חדשה"}, {"menu.quit", "צא מ-Corvane Talvo"},
      {"app.launching", "מתחיל…"}, {"menu.file", "קובץ"}, {"menu.window", "חלון"},
      {"runtime.ready", "הסוכן מוכן."}};
  switch (language) {
    case WayfernLanguage::arabic: return &arabic;
    case WayfernLanguage::hebrew: return &hebrew;
    default: return nullptr;
  }
}

}  // namespace

std::string shellText(std::string_view key, WayfernLanguage language) {
  if (const auto* texts = textsOf(language)) {
    if (const auto found = texts->find(key); found != texts->end()) return std::string(found->second);
  }
  const auto& english = englishTexts();
  if (const auto found = english.find(key); found != english.end()) return std::string(found->second);
  // The texts the shell shares with the conversation window (its title, Show Home) are the window's.
  return conversationWindowText(key, language);
}

}  // namespace wayfern
