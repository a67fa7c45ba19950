#include "app/home/account/home_account_text.hpp"

#include "app/shared_values/localized_text_catalog.hpp"

namespace wayfern {

namespace {

constexpr LocalizedText kHomeAccountEnglish[]{
    {"home.toolbar.account", "Account"},
    {"home.toolbar.accountUnavailable", "Account unavailable"},
    {"home.toolbar.cancelSignIn", "Cancel"},
    {"home.toolbar.login", "Sign In"},
    {"home.toolbar.settings", "Settings"},
    {"home.toolbar.signingIn", "Signing in…"},
    {"home.toolbar.signInFailed.title", "Sign-in failed"},
    {"home.toolbar.signInFailed.detail", "The sign-in did not finish. Try again, or report the problem with the diagnosis below."},
    {"home.signIn.failure.timeout", "The sign-in in the browser took too long."},
    {"home.signIn.failure.callback", "The browser could not hand the sign-in back to the application."},
    {"home.signIn.failure.network", "The account service could not be reached."},
    {"home.signIn.failure.credential", "The sign-in could not be stored on this computer."},
    {"home.signIn.failure.account", "The account service did not accept the sign-in."},
    {"home.signIn.keychain.serviceMissing",
     "No keyring service answers in this desktop session: start the desktop's keyring, then sign in again."},
    {"home.signIn.keychain.noDefaultKeyring",
     "There is no default keyring: create one in the Passwords and Keys application, then sign in again."},
    {"home.signIn.keychain.keyringLocked",
     "The keyring “{keyring}” is locked: unlock it in the Passwords and Keys application, then sign in again."},
    {"home.signIn.keychain.unnamedKeyringLocked",
     "The default keyring is locked: unlock it in the Passwords and Keys application, then sign in again."},
    {"home.signIn.diagnostics", "Diagnostics"},
    {"home.signIn.copyDiagnostics", "Copy Diagnostics"},
    {"home.signIn.copyFailed", "The diagnostics could not be copied. Try again."},
    {"settings.value.copied", "Copied"},
    {"settings.account.loading", "Checking account…"},
    {"feedback.reportTitle", "Report a Problem"},
    {"common.ok", "OK"},
};

constexpr LocalizedText kHomeAccountArabic[]{
    {"home.toolbar.account", "الحساب"},
    {"home.toolbar.accountUnavailable", "الحساب غير متاح"},
    {"home.toolbar.cancelSignIn", "إلغاء"},
    {"home.toolbar.login", "تسجيل الدخول"},
    {"home.toolbar.settings", "الإعدادات"},
    {"home.toolbar.signingIn", "جارٍ تسجيل الدخول…"},
    {"home.toolbar.signInFailed.title", "تعذّر تسجيل الدخول"},
    {"home.toolbar.signInFailed.detail", "لم يكتمل تسجيل الدخول. حاول مجددًا، أو أبلغ عن المشكلة مع التشخيص أدناه."},
    {"home.signIn.failure.timeout", "استغرق تسجيل الدخول في المتصفح وقتًا طويلًا."},
    {"home.signIn.failure.callback", "تعذّر على المتصفح إعادة تسجيل الدخول إلى التطبيق."},
    {"home.signIn.failure.network", "تعذّر الوصول إلى خدمة الحساب."},
    {"home.signIn.failure.credential", "تعذّر حفظ تسجيل الدخول على هذا الحاسوب."},
    {"home.signIn.failure.account", "لم تقبل خدمة الحساب تسجيل الدخول."},
    {"home.signIn.keychain.serviceMissing",
     "لا تستجيب أي خدمة لحلقات المفاتيح في جلسة سطح المكتب هذه: شغّل حلقة مفاتيح سطح المكتب، ثم سجّل الدخول مجددًا."},
    {"home.signIn.keychain.noDefaultKeyring",
     "لا توجد حلقة مفاتيح افتراضية: أنشئ واحدة في تطبيق «كلمات السر والمفاتيح»، ثم سجّل الدخول مجددًا."},
    {"home.signIn.keychain.keyringLocked",
     "حلقة المفاتيح «{keyring}» مقفلة: افتح قفلها في تطبيق «كلمات السر والمفاتيح»، ثم سجّل الدخول مجددًا."},
    {"home.signIn.keychain.unnamedKeyringLocked",
     "حلقة المفاتيح الافتراضية مقفلة: افتح قفلها في تطبيق «كلمات السر والمفاتيح»، ثم سجّل الدخول مجددًا."},
    {"home.signIn.diagnostics", "التشخيص"},
    {"home.signIn.copyDiagnostics", "نسخ التشخيص"},
    {"home.signIn.copyFailed", "تعذّر نسخ التشخيص. حاول مجددًا."},
    {"settings.value.copied", "تم النسخ"},
    {"settings.account.loading", "جارٍ التحقق من الحساب…"},
    {"feedback.reportTitle", "الإبلاغ عن مشكلة"},
    {"common.ok", "حسنًا"},
};

constexpr LocalizedText kHomeAccountHebrew[]{
    {"home.toolbar.account", "חשבון"},
    {"home.toolbar.accountUnavailable", "החשבון אינו זמין"},
    {"home.toolbar.cancelSignIn", "ביטול"},
    {"home.toolbar.login", "התחברות"},
    {"home.toolbar.settings", "הגדרות"},
    {"home.toolbar.signingIn", "מתחבר…"},
    {"home.toolbar.signInFailed.title", "ההתחברות נכשלה"},
    {"home.toolbar.signInFailed.detail", "ההתחברות לא הושלמה. נסה שוב, או דווח על הבעיה עם האבחון שלמטה."},
    {"home.signIn.failure.timeout", "ההתחברות בדפדפן נמשכה זמן רב מדי."},
    {"home.signIn.failure.callback", "הדפדפן לא הצליח להחזיר את ההתחברות ליישום."},
    {"home.signIn.failure.network", "לא ניתן היה להגיע לשירות החשבונות."},
    {"home.signIn.failure.credential", "לא ניתן היה לשמור את ההתחברות במחשב זה."},
    {"home.signIn.failure.account", "שירות החשבונות לא קיבל את ההתחברות."},
    {"home.signIn.keychain.serviceMissing",
     "אף שירות של צרורות מפתחות אינו עונה בסשן זה של שולחן העבודה: הפעל את צרור המפתחות של שולחן העבודה, ואז התחבר שוב."},
    {"home.signIn.keychain.noDefaultKeyring",
     "אין צרור מפתחות ברירת מחדל: צור אחד ביישום \"ססמאות ומפתחות\", ואז התחבר שוב."},
    {"home.signIn.keychain.keyringLocked",
     "צרור המפתחות \"{keyring}\" נעול: שחרר את נעילתו ביישום \"ססמאות ומפתחות\", ואז התחבר שוב."},
    {"home.signIn.keychain.unnamedKeyringLocked",
     "צרור המפתחות של ברירת המחדל נעול: שחרר את נעילתו ביישום \"ססמאות ומפתחות\", ואז התחבר שוב."},
    {"home.signIn.diagnostics", "אבחון"},
    {"home.signIn.copyDiagnostics", "העתק את האבחון"},
    {"home.signIn.copyFailed", "לא ניתן היה להעתיק את האבחון. נסה שוב."},
    {"settings.value.copied", "הועתק"},
    {"settings.account.loading", "בודק את החשבון…"},
    {"feedback.reportTitle", "דיווח על בעיה"},
    {"common.ok", "אישור"},
};

const LocalizedTextCatalog& homeAccountTexts() {
  static const LocalizedTextCatalog catalog{
      kHomeAccountEnglish, {{WayfernLanguage::arabic, kHomeAccountArabic}, {WayfernLanguage::hebrew, kHomeAccountHebrew}}};
  return catalog;
}

}  // namespace

WayfernLanguage homeAccountTextsLanguage(WayfernLanguage language) {
  return homeAccountTexts().languageCoveringEveryKey(language);
}

std::string homeAccountText(std::string_view key, WayfernLanguage language) {
  return homeAccountTexts().text(key, language);
}

std::string homeKeychainObstacleText(const platform::KeychainObstacle& obstacle, WayfernLanguage language) {
  using Kind = platform::KeychainObstacle::Kind;
  switch (obstacle.kind) {
    case Kind::serviceMissing:
      return homeAccountText("home.signIn.keychain.serviceMissing", language);
    case Kind::noDefaultKeyring:
      return homeAccountText("home.signIn.keychain.noDefaultKeyring", language);
    case Kind::keyringLocked:
      break;
  }
  if (obstacle.keyringName.empty()) return homeAccountText("home.signIn.keychain.unnamedKeyringLocked", language);
  // The name goes in as it is: no character of it is read as a placeholder.
  std::string text = homeAccountText("home.signIn.keychain.keyringLocked", language);
  constexpr std::string_view placeholder = "{keyring}";
  if (const auto at = text.find(placeholder); at != std::string::npos) text.replace(at, placeholder.size(), obstacle.keyringName);
  return text;
}

}  // namespace wayfern
