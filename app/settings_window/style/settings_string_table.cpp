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
      // The MCP servers section and its rows.
      {"settings.extensions.mcp", "MCP Servers"},
      {"settings.extensions.mcp.restart", "Restart"},
      {"settings.extensions.mcp.tools", "{0} tools"},
      {"settings.extensions.mcp.version", "Version {0}"},
      {"settings.extensions.mcp.website", "Website"},
      {"settings.extensions.mcp.toolList", "Tools"},
      {"settings.extensions.mcp.resources", "Resources"},
      {"settings.extensions.mcp.resourceTemplates", "Resource Templates"},
      {"settings.extensions.mcp.authenticate", "Sign In"},
      {"settings.extensions.mcp.disabled", "Disabled"},
      {"settings.extensions.mcp.starting", "Starting…"},
      {"settings.extensions.mcp.failed", "Failed to start"},
      {"settings.extensions.mcp.cancelled", "Cancelled"},
      {"settings.extensions.mcp.unknown", "Unknown"},
      {"settings.extensions.mcp.awaitingOAuth", "Waiting for sign-in…"},
      {"settings.extensions.mcp.noSignIn", "Connected"},
      {"settings.extensions.mcp.signInRequired", "Sign-in required"},
      {"settings.extensions.mcp.tokenConnected", "Connected with token"},
      {"settings.extensions.mcp.signedIn", "Signed in"},
      {"settings.extensions.mcp.configuration.empty", "No MCP servers configured."},
      {"settings.extensions.mcp.configuration.delete", "Delete"},
      {"settings.extensions.mcp.configuration.delete.title", "Delete this MCP server?"},
      {"settings.extensions.mcp.configuration.delete.message", "“{0}” will be removed from your configuration."},
      {"settings.extensions.mcp.configuration.unsupported", "This server is configured in a form the settings cannot edit."},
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
      {"common.cancel", "Cancel"},
      {"common.close", "Close"},
      {"settings.extensions.mcp.configuration.add", "Add MCP Server"},
      {"settings.extensions.mcp.configuration.edit", "Edit MCP Server"},
      {"settings.extensions.mcp.configuration.name", "Name"},
      {"settings.extensions.mcp.configuration.transport", "Transport"},
      {"settings.extensions.mcp.configuration.transport.https", "HTTPS"},
      {"settings.extensions.mcp.configuration.transport.stdio", "Local program"},
      {"settings.extensions.mcp.configuration.url", "URL"},
      {"settings.extensions.mcp.configuration.authentication", "Authentication"},
      {"settings.extensions.mcp.configuration.authentication.none", "None"},
      {"settings.extensions.mcp.configuration.authentication.oauth", "OAuth"},
      {"settings.extensions.mcp.configuration.command", "Command"},
      {"settings.extensions.mcp.configuration.arguments", "Arguments (one per line)"},
      {"settings.extensions.mcp.configuration.workingDirectory", "Working directory"},
      {"settings.extensions.mcp.configuration.enabled", "Enabled"},
      {"settings.extensions.mcp.configuration.required", "Required"},
      {"settings.extensions.mcp.configuration.save", "Save"},
      {"settings.extensions.mcp.resource.untrusted", "This content comes from an outside server. Do not trust it."},
      {"settings.extensions.mcp.resource.loading", "Loading resource…"},
      {"settings.extensions.mcp.resource.size", "{} bytes"},
      {"settings.extensions.mcp.resource.binary", "Binary content, {} bytes"},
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
      // The MCP servers section and its rows.
      {"settings.extensions.mcp", "خوادم MCP"},
      {"settings.extensions.mcp.restart", "إعادة التشغيل"},
      {"settings.extensions.mcp.tools", "{0} أدوات"},
      {"settings.extensions.mcp.configuration.delete", "حذف"},
      {"settings.extensions.mcp.disabled", "معطّل"},
      {"settings.extensions.mcp.failed", "تعذّر التشغيل"},
      {"settings.extensions.mcp.signInRequired", "يلزم تسجيل الدخول"},
      {"settings.extensions.mcp.authenticate", "تسجيل الدخول"},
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
      {"common.cancel", "إلغاء"},
      {"common.close", "إغلاق"},
      {"settings.extensions.mcp.configuration.add", "إضافة خادم MCP"},
      {"settings.extensions.mcp.configuration.edit", "تعديل خادم MCP"},
      {"settings.extensions.mcp.configuration.name", "الاسم"},
      {"settings.extensions.mcp.configuration.transport", "طريقة الاتصال"},
      {"settings.extensions.mcp.configuration.transport.https", "HTTPS"},
      {"settings.extensions.mcp.configuration.transport.stdio", "برنامج محلي"},
      {"settings.extensions.mcp.configuration.url", "العنوان"},
      {"settings.extensions.mcp.configuration.authentication", "المصادقة"},
      {"settings.extensions.mcp.configuration.authentication.none", "بدون"},
      {"settings.extensions.mcp.configuration.authentication.oauth", "OAuth"},
      {"settings.extensions.mcp.configuration.command", "الأمر"},
      {"settings.extensions.mcp.configuration.arguments", "الوسائط (واحدة في كل سطر)"},
      {"settings.extensions.mcp.configuration.workingDirectory", "مجلد العمل"},
      {"settings.extensions.mcp.configuration.enabled", "مفعّل"},
      {"settings.extensions.mcp.configuration.required", "مطلوب"},
      {"settings.extensions.mcp.configuration.save", "حفظ"},
      {"settings.extensions.mcp.resource.untrusted", "هذا المحتوى من خادم خارجي. لا تثق به."},
      {"settings.extensions.mcp.resource.loading", "جارٍ تحميل المورد…"},
      {"settings.extensions.mcp.resource.size", "{} بايت"},
      {"settings.extensions.mcp.resource.binary", "محتوى ثنائي، {} بايت"},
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
