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
      {"settings.account.account", "Account"},
      {"settings.account.name", "Name"},
      {"settings.account.email", "Email"},
      {"settings.account.userID", "User ID"},
      {"settings.account.userIDCopyFailed", "The user ID could not be copied. Try again."},
      {"settings.account.login", "Sign In"},
      {"settings.account.signingIn", "Signing in…"},
      {"settings.account.cancelSignIn", "Cancel"},
      {"settings.account.signInFailed", "The sign-in did not finish. Try again."},
      {"settings.account.remoteSignOutFailed", "You are signed out here, but the account service was not told. It ends the session later."},
      {"settings.account.signOut", "Sign Out"},
      {"settings.account.signOutFailed", "The sign-out did not finish. Try again."},
      {"settings.account.unavailable", "Account details are unavailable"},
      {"settings.account.membership", "Membership"},
      {"settings.account.plan", "Plan"},
      {"settings.account.billingInterval", "Billing"},
      {"settings.account.billingInterval.once", "One-time"},
      {"settings.account.billingInterval.monthly", "Monthly"},
      {"settings.account.billingInterval.everyThreeMonths", "Every 3 months"},
      {"settings.account.billingInterval.everySixMonths", "Every 6 months"},
      {"settings.account.billingInterval.yearly", "Yearly"},
      {"settings.account.periodEnds", "Current period ends"},
      {"settings.account.upgradePlan", "Upgrade Plan"},
      {"settings.account.upgradePlan.detail", "Get more credits and features with a higher plan."},
      {"settings.account.usage", "Usage"},
      {"settings.account.usageUnavailable", "Usage is unavailable"},
      {"settings.account.buyCredits", "Buy Credits"},
      {"settings.account.buyCredits.detail", "Add extra credits to keep working when your plan credits run out."},
      {"settings.account.basicCredits", "Basic credits"},
      {"settings.account.advancedCredits", "Advanced credits"},
      {"settings.account.credits", "Credits"},
      {"settings.account.dailyExtraCredits", "Daily extra credits"},
      {"settings.account.planCredits", "Plan credits"},
      {"settings.account.planCredits.help", "Credits included with your plan for the current period."},
      {"settings.account.planCredits.progress.help", "The share of your plan credits that remains."},
      {"settings.account.extraCredits", "Extra credits"},
      {"settings.account.extraCredits.help", "Credits you bought; they are used once the plan credits run out."},
      {"settings.account.remaining", "Remaining"},
      {"settings.account.usageRemaining", "Remaining today"},
      {"settings.account.usageResets", "Resets on"},
      {"settings.account.unlimited", "Unlimited"},
      {"feedback.reportTitle", "Report a Problem"},
      // The personalization page.
      {"settings.personalization.learnMore", "Learn more"},
      {"settings.personalization.instructions.title", "Personal Instructions"},
      {"settings.personalization.instructions.detail", "Instructions the agent follows in every conversation, kept in AGENTS.md in its home folder."},
      {"settings.personalization.instructions.save", "Save"},
      {"settings.personalization.instructions.saved", "Saved."},
      {"settings.personalization.instructions.failed", "The instructions could not be read or saved. Try again."},
      {"settings.personalization.instructions.conflict", "The file changed outside the settings. Reload to see its current text."},
      {"settings.personalization.instructions.overridden", "AGENTS.override.md takes the place of these instructions. Remove it to edit them here."},
      {"settings.personalization.instructions.tooLarge", "The instructions are longer than 32 KB. Shorten them and save again."},
      {"settings.personalization.instructions.reload", "Reload"},
      {"settings.personalization.instructions.discard.title", "Discard your changes?"},
      {"settings.personalization.instructions.discard.detail", "Reloading replaces the text in the editor with the file\u2019s current text."},
      {"settings.memory.title", "Memory"},
      {"settings.memory.detail", "The agent can remember what it learns about you and your work and use it in later conversations."},
      {"settings.memory.enabled", "Memories"},
      {"settings.memory.enabled.detail", "Let the agent keep memories and use them."},
      {"settings.memory.externalContext", "Use with External Context"},
      {"settings.memory.externalContext.detail", "Keep using memories when a conversation brings in outside content, such as web pages or files."},
      {"settings.memory.reset", "Reset Memories"},
      {"settings.memory.reset.detail", "Delete everything the agent remembers. This cannot be undone."},
      {"settings.memory.deleteAction", "Delete"},
      {"settings.memory.loading", "Loading the memory settings\u2026"},
      {"settings.memory.loadFailed", "The memory settings could not be loaded."},
      {"settings.memory.updateFailed", "The change could not be saved. Refresh to see the current settings."},
      {"settings.memory.outcomeUnknown", "It is unknown whether the change was saved. Refresh to see the current settings."},
      {"settings.memory.reset.failed", "The memories could not be reset."},
      {"settings.memory.reset.unknown", "It is unknown whether the memories were reset."},
      {"settings.memory.reset.succeeded", "The memories were reset."},
      {"settings.memory.reset.confirmation.title", "Reset all memories?"},
      {"settings.memory.reset.confirmation.detail", "Everything the agent remembers will be deleted. This cannot be undone."},
      {"settings.memory.cancel", "Cancel"},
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
      // The personalization page.
      {"settings.personalization.learnMore", "اعرف المزيد"},
      {"settings.personalization.instructions.title", "التعليمات الشخصية"},
      {"settings.personalization.instructions.detail", "تعليمات يتبعها الوكيل في كل محادثة، محفوظة في الملف AGENTS.md في مجلده الرئيسي."},
      {"settings.personalization.instructions.save", "حفظ"},
      {"settings.personalization.instructions.saved", "تم الحفظ."},
      {"settings.personalization.instructions.failed", "تعذّرت قراءة التعليمات أو حفظها. حاول مجددًا."},
      {"settings.personalization.instructions.conflict", "تغيّر الملف خارج الإعدادات. أعد التحميل لرؤية نصه الحالي."},
      {"settings.personalization.instructions.overridden", "يحل الملف AGENTS.override.md محل هذه التعليمات. احذفه لتحريرها هنا."},
      {"settings.personalization.instructions.tooLarge", "التعليمات أطول من 32 كيلوبايت. اختصرها واحفظها مجددًا."},
      {"settings.personalization.instructions.reload", "إعادة التحميل"},
      {"settings.personalization.instructions.discard.title", "تجاهل التغييرات؟"},
      {"settings.personalization.instructions.discard.detail", "تستبدل إعادة التحميل النص في المحرر بالنص الحالي للملف."},
      {"settings.memory.title", "الذاكرة"},
      {"settings.memory.detail", "يمكن للوكيل تذكّر ما يتعلمه عنك وعن عملك واستخدامه في المحادثات اللاحقة."},
      {"settings.memory.enabled", "الذكريات"},
      {"settings.memory.enabled.detail", "السماح للوكيل بحفظ الذكريات واستخدامها."},
      {"settings.memory.externalContext", "الاستخدام مع سياق خارجي"},
      {"settings.memory.externalContext.detail", "متابعة استخدام الذكريات عندما تتضمن المحادثة محتوى خارجيًا مثل صفحات الويب أو الملفات."},
      {"settings.memory.reset", "إعادة تعيين الذكريات"},
      {"settings.memory.reset.detail", "حذف كل ما يتذكره الوكيل. لا يمكن التراجع عن ذلك."},
      {"settings.memory.deleteAction", "حذف"},
      {"settings.memory.loading", "جارٍ تحميل إعدادات الذاكرة…"},
      {"settings.memory.loadFailed", "تعذّر تحميل إعدادات الذاكرة."},
      {"settings.memory.updateFailed", "تعذّر حفظ التغيير. حدّث لرؤية الإعدادات الحالية."},
      {"settings.memory.outcomeUnknown", "لا يُعرف إن كان التغيير قد حُفظ. حدّث لرؤية الإعدادات الحالية."},
      {"settings.memory.reset.failed", "تعذّرت إعادة تعيين الذكريات."},
      {"settings.memory.reset.unknown", "لا يُعرف إن كانت الذكريات قد أُعيد تعيينها."},
      {"settings.memory.reset.succeeded", "أُعيد تعيين الذكريات."},
      {"settings.memory.reset.confirmation.title", "إعادة تعيين كل الذكريات؟"},
      {"settings.memory.reset.confirmation.detail", "سيُحذف كل ما يتذكره الوكيل. لا يمكن التراجع عن ذلك."},
      {"settings.memory.cancel", "إلغاء"},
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
