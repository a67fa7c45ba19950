#include "app/shell/application/shell_text.hpp"

#include <map>

namespace wayfern {

namespace {

using Catalog = std::map<std::string_view, std::string_view, std::less<>>;

const Catalog& englishTexts() {
  static const Catalog texts{
      {"Conversation", "Conversation"},
      {"Settings", "Settings"},
      {"app.launching", "Starting…"},
      {"app.runtimeConnecting", "Connecting to the agent…"},
      {"menu.file", "File"},
      {"menu.window", "Window"},
      {"menu.file.newTask", "New Task"},
      {"menu.window.showHome", "Show Home"},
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
      {"Conversation", "محادثة"}, {"Settings", "الإعدادات"}, {"menu.file.newTask", "مهمة جديدة"},
      {"menu.window.showHome", "إظهار الصفحة الرئيسية"}, {"app.launching", "جارٍ البدء…"}};
  static const Catalog hebrew{
      {"Conversation", "שיחה"}, {"Settings", "הגדרות"}, {"menu.file.newTask", "משימה חדשה"},
      {"menu.window.showHome", "הצג את דף הבית"}, {"app.launching", "מתחיל…"}};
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
  return std::string(key);
}

}  // namespace wayfern
