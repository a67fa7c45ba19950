#include "app/conversation/window/conversation_window_text.hpp"

#include "app/conversation/history_list/home_text.hpp"
#include "app/shared_values/localized_text_catalog.hpp"

namespace wayfern {

namespace {

constexpr LocalizedText kConversationWindowEnglish[]{
    {"Conversation", "Conversation"},
    {"common.cancel", "Cancel"},
    {"common.ok", "OK"},
    {"common.retry", "Retry"},
    {"feedback.reportTitle", "Report a Problem"},
    {"menu.window.showHome", "Show Home"},
    {"app.runtimeConnecting", "Connecting to the agent…"},
    {"menuBar.newTask", "New Task"},
    {"menuBar.openWayfern", "Open Corvane Talvo"},
    {"menuBar.recent", "Recent"},
    {"menuBar.recent.empty", "No recent conversations"},
    {"menuBar.recent.loading", "Loading…"},
    {"menuBar.recent.retry", "Try Again"},
    {"menuBar.plugins", "Plugins"},
    {"menuBar.skills", "Skills"},
    {"menuBar.mcp", "MCP Servers"},
    {"menuBar.settings", "Settings…"},
    {"menuBar.quit", "Quit Corvane Talvo"},
    {"menuBar.signingIn", "Signing In…"},
    {"menuBar.cancelSignIn", "Cancel Sign In"},
    {"menuBar.signIn", "Sign In…"},
    {"menuBar.account.checking", "Checking Account…"},
    {"menuBar.account.named", "Account: {}"},
    {"menuBar.signIn.unavailable", "Sign In Unavailable"},
    {"menuBar.signIn.failed", "Sign In Failed"},
    {"menuBar.permission.accessibility", "Allow Accessibility…"},
    {"menuBar.permission.screenCapture", "Allow Screen Capture…"},
    {"menuBar.permission.failure", "Permission Request Failed"},
    {"menuBar.extensions.failed.description", "{}, the extension settings need attention"},
    {"conversation.link.openInDefaultBrowser", "Open in Default Browser"},
    {"conversation.link.copy", "Copy Link"},
    {"conversation.link.download", "Download Linked File"},
    {"conversation.divider.accessibilityLabel", "Conversation list divider"},
};

// The languages with texts of their own, each with every text.
constexpr LocalizedText kConversationWindowHebrew[]{
    {"Conversation", "שיחה"},
    {"common.cancel", "ביטול"},
    {"common.ok", "אישור"},
    {"menu.window.showHome", "הצג את דף הבית"},
    {"app.runtimeConnecting", "מתחבר לסוכן…"},
    {"menuBar.newTask", "משימה חדשה"},
    {"menuBar.openWayfern", "פתח את Corvane Talvo"},
    {"menuBar.recent", "אחרונות"},
    {"menuBar.recent.empty", "אין שיחות אחרונות"},
    {"menuBar.recent.loading", "טוען…"},
    {"menuBar.recent.retry", "נסה שוב"},
    {"menuBar.plugins", "תוספים"},
    {"menuBar.skills", "מיומנויות"},
    {"menuBar.mcp", "שרתי MCP"},
    {"menuBar.settings", "הגדרות…"},
    {"menuBar.quit", "צא מ-Corvane Talvo"},
    {"menuBar.signingIn", "מתחבר…"},
    {"menuBar.cancelSignIn", "בטל את ההתחברות"},
    {"menuBar.signIn", "התחברות…"},
    {"menuBar.account.checking", "בודק את החשבון…"},
    {"menuBar.account.named", "חשבון: {}"},
    {"menuBar.signIn.unavailable", "ההתחברות אינה זמינה"},
    {"menuBar.signIn.failed", "ההתחברות נכשלה"},
    {"menuBar.permission.accessibility", "אפשר נגישות…"},
    {"menuBar.permission.screenCapture", "אפשר צילום מסך…"},
    {"menuBar.permission.failure", "בקשת ההרשאה נכשלה"},
    {"menuBar.extensions.failed.description", "{}, הגדרות ההרחבות דורשות טיפול"},
    {"common.retry", "נסה שוב"},
    {"feedback.reportTitle", "דיווח על בעיה"},
    {"conversation.link.openInDefaultBrowser", "פתיחה בדפדפן ברירת המחדל"},
    {"conversation.link.copy", "העתקת הקישור"},
    {"conversation.link.download", "הורדת הקובץ המקושר"},
    {"conversation.divider.accessibilityLabel", "מחיצת רשימת השיחות"},
};

constexpr LocalizedText kConversationWindowArabic[]{
    {"Conversation", "محادثة"},
    {"common.cancel", "إلغاء"},
    {"common.ok", "حسنًا"},
    {"menu.window.showHome", "إظهار الصفحة الرئيسية"},
    {"app.runtimeConnecting", "جارٍ الاتصال بالوكيل…"},
    {"menuBar.newTask", "مهمة جديدة"},
    {"menuBar.openWayfern", "فتح Corvane Talvo"},
    {"menuBar.recent", "الأخيرة"},
    {"menuBar.recent.empty", "لا توجد محادثات حديثة"},
    {"menuBar.recent.loading", "جارٍ التحميل…"},
    {"menuBar.recent.retry", "حاول مرة أخرى"},
    {"menuBar.plugins", "الإضافات"},
    {"menuBar.skills", "المهارات"},
    {"menuBar.mcp", "خوادم MCP"},
    {"menuBar.settings", "الإعدادات…"},
    {"menuBar.quit", "إنهاء Corvane Talvo"},
    {"menuBar.signingIn", "جارٍ تسجيل الدخول…"},
    {"menuBar.cancelSignIn", "إلغاء تسجيل الدخول"},
    {"menuBar.signIn", "تسجيل الدخول…"},
    {"menuBar.account.checking", "جارٍ التحقق من الحساب…"},
    {"menuBar.account.named", "الحساب: {}"},
    {"menuBar.signIn.unavailable", "تسجيل الدخول غير متاح"},
    {"menuBar.signIn.failed", "فشل تسجيل الدخول"},
    {"menuBar.permission.accessibility", "السماح بإمكانية الوصول…"},
    {"menuBar.permission.screenCapture", "السماح بالتقاط الشاشة…"},
    {"menuBar.permission.failure", "فشل طلب الإذن"},
    {"menuBar.extensions.failed.description", "{}، إعدادات الإضافات تحتاج إلى معالجة"},
    {"common.retry", "إعادة المحاولة"},
    {"feedback.reportTitle", "الإبلاغ عن مشكلة"},
    {"conversation.link.openInDefaultBrowser", "فتح في المتصفح الافتراضي"},
    {"conversation.link.copy", "نسخ الرابط"},
    {"conversation.link.download", "تنزيل الملف المرتبط"},
    {"conversation.divider.accessibilityLabel", "فاصل قائمة المحادثات"},
};

}  // namespace

const LocalizedTextCatalog& conversationWindowTextCatalog() {
  static const LocalizedTextCatalog catalog{kConversationWindowEnglish,
                                            {{WayfernLanguage::hebrew, kConversationWindowHebrew},
                                             {WayfernLanguage::arabic, kConversationWindowArabic}}};
  return catalog;
}

// The window's own keys first; its "home." keys are the shared catalog's.
std::optional<std::string> conversationWindowTextIfPresent(std::string_view key, WayfernLanguage language) {
  if (const auto text = conversationWindowTextCatalog().find(key, language)) return std::string(*text);
  if (const auto text = homeTextIfPresent(key, language)) return std::string(*text);
  return std::nullopt;
}

std::string conversationWindowText(std::string_view key, WayfernLanguage language) {
  return conversationWindowTextIfPresent(key, language).value_or(std::string(key));
}

}  // namespace wayfern
