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
