#include "app/settings_window/style/settings_string_table.hpp"

#include <map>

namespace wayfern {

namespace {

using SettingsStringTable = std::map<std::string_view, std::string_view, std::less<>>;

const SettingsStringTable& englishSettingsStrings() {
  static const SettingsStringTable strings{
      {"settings.account.title", "Account"},
      {"settings.general.title", "General"},
      {"settings.personalization.title", "Personalization"},
      {"settings.archived.title", "Archived Conversations"},
      {"settings.extensions.title", "Skills & MCP Servers"},
      {"settings.selection.title", "Select a settings page"},
      {"settings.failure", "This section could not be loaded. Try again."},
      {"settings.value.refresh", "Refresh"},
      {"settings.value.copy", "Copy"},
      {"settings.value.copied", "Copied"},
      {"settings.about.versionUnavailable", "Version unavailable"},
      {"settings.extensions.skills", "Skills"},
      {"settings.extensions.loading", "Loading…"},
      {"settings.extensions.skills.empty", "No skills found"},
      {"settings.extensions.skill.enabled", "Enabled"},
      {"settings.extensions.skills.scope.user", "User"},
      {"settings.extensions.skills.scope.repository", "Repository"},
      {"settings.extensions.skills.scope.system", "System"},
      {"settings.extensions.skills.scope.administrator", "Administrator"},
      {"settings.extensions.skills.scope.unknown", "Other"},
  };
  return strings;
}

const SettingsStringTable& arabicSettingsStrings() {
  static const SettingsStringTable strings{
      {"settings.account.title", "الحساب"},
      {"settings.general.title", "عام"},
      {"settings.personalization.title", "التخصيص"},
      {"settings.archived.title", "المحادثات المؤرشفة"},
      {"settings.extensions.title", "المهارات وخوادم MCP"},
      {"settings.selection.title", "اختر صفحة إعدادات"},
      {"settings.failure", "تعذّر تحميل هذا القسم. حاول مجددًا."},
      {"settings.value.refresh", "تحديث"},
      {"settings.value.copy", "نسخ"},
      {"settings.value.copied", "تم النسخ"},
      {"settings.appearance.system", "اتباع النظام"},
      {"settings.appearance.light", "فاتح"},
      {"settings.appearance.dark", "داكن"},
      {"settings.extensions.skills", "المهارات"},
      {"settings.extensions.loading", "جارٍ التحميل…"},
      {"settings.extensions.skills.empty", "لم يُعثر على مهارات"},
      {"settings.extensions.skill.enabled", "مفعّلة"},
      {"settings.extensions.skills.scope.user", "المستخدم"},
      {"settings.extensions.skills.scope.repository", "المستودع"},
      {"settings.extensions.skills.scope.system", "النظام"},
      {"settings.extensions.skills.scope.administrator", "المسؤول"},
      {"settings.extensions.skills.scope.unknown", "أخرى"},
  };
  return strings;
}

const SettingsStringTable& hebrewSettingsStrings() {
  static const SettingsStringTable strings{
      {"settings.account.title", "חשבון"},
      {"settings.general.title", "כללי"},
      {"settings.personalization.title", "התאמה אישית"},
      {"settings.archived.title", "שיחות בארכיון"},
      {"settings.extensions.title", "כישורים ושרתי MCP"},
      {"settings.selection.title", "בחר דף הגדרות"},
      {"settings.value.refresh", "רענון"},
  };
  return strings;
}

const SettingsStringTable* settingsStringsOf(WayfernLanguage language) {
  switch (language) {
    case WayfernLanguage::arabic: return &arabicSettingsStrings();
    case WayfernLanguage::hebrew: return &hebrewSettingsStrings();
    default: return nullptr;
  }
}

}  // namespace

std::string settingsText(const SettingsText& text, WayfernLanguage language) {
  if (const auto* strings = settingsStringsOf(language)) {
    if (const auto found = strings->find(text.key); found != strings->end()) return std::string(found->second);
  }
  if (const auto found = englishSettingsStrings().find(text.key); found != englishSettingsStrings().end()) {
    return std::string(found->second);
  }
  return std::string(text.englishDefault.value_or(text.key));
}

}  // namespace wayfern
