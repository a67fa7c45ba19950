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
      {"settings.account.remaining", "Remaining"},
      {"settings.account.usageResets", "Resets"},
      {"settings.vodidud.description", "Connect your own VodiDUD account to use its models in Corvane Talvo."},
      {"settings.vodidud.account", "Account"},
      {"settings.vodidud.plan", "Plan"},
      {"settings.vodidud.cancel", "Cancel"},
      {"settings.vodidud.reauthorize", "Re-authorize"},
      {"settings.vodidud.reconnect", "Reconnect"},
      {"settings.vodidud.connect", "Connect"},
      {"settings.vodidud.disconnect", "Disconnect"},
      {"settings.vodidud.switchHelp", "Choose the service that answers in a conversation from its model menu."},
      {"settings.vodidud.connected", "Connected"},
      {"settings.vodidud.connecting", "Connecting\u2026"},
      {"settings.vodidud.notConnected", "Not connected"},
      {"settings.vodidud.error.corvane", "Sign in to your Corvane Talvo account first, then connect VodiDUD."},
      {"settings.vodidud.error.timeout", "The sign-in took too long. Try again."},
      {"settings.vodidud.error.cancelled", "The connection was cancelled."},
      {"settings.vodidud.error.unknown", "It is not known whether the last change took effect. Check the status and try again."},
      {"settings.vodidud.error.browser", "The sign-in page could not be opened in your browser. Try again."},
      {"settings.vodidud.error.keychain", "The VodiDUD credential could not be read or stored in the keyring. Unlock it and try again."},
      {"settings.vodidud.error.relay", "The connection could not be handed to the agent runtime. Try again."},
      {"settings.vodidud.error.credential", "The VodiDUD credential is no longer valid. Re-authorize to go on."},
      {"settings.vodidud.error.workspace", "This VodiDUD workspace cannot be used here."},
      {"settings.vodidud.error.busy", "Another VodiDUD operation is running. Wait for it to end and try again."},
      {"settings.vodidud.error.settings", "The settings could not be read. Try again."},
      {"settings.vodidud.error.helper", "The VodiDUD sign-in helper could not be started. Reinstall Corvane Talvo and try again."},
      {"settings.vodidud.error.runtime", "The agent runtime is not available. Restart Corvane Talvo and try again."},
      {"settings.vodidud.error.default", "The VodiDUD connection failed. Try again."},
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
      {"settings.account.remaining", "المتبقي"},
      {"settings.account.usageResets", "يُعاد الضبط"},
      {"settings.vodidud.description", "اربط حساب VodiDUD الخاص بك لاستخدام نماذجه في Corvane Talvo."},
      {"settings.vodidud.account", "الحساب"},
      {"settings.vodidud.plan", "الخطة"},
      {"settings.vodidud.cancel", "إلغاء"},
      {"settings.vodidud.reauthorize", "إعادة التفويض"},
      {"settings.vodidud.reconnect", "إعادة الاتصال"},
      {"settings.vodidud.connect", "اتصال"},
      {"settings.vodidud.disconnect", "قطع الاتصال"},
      {"settings.vodidud.connected", "متصل"},
      {"settings.vodidud.connecting", "جارٍ الاتصال\u2026"},
      {"settings.vodidud.notConnected", "غير متصل"},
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
