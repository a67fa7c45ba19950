#include "app/shell/application/shell_text.hpp"

#include "app/conversation/window/conversation_window_text.hpp"
#include "app/shared_values/localized_text_catalog.hpp"

namespace wayfern {

namespace {

constexpr LocalizedText kShellEnglish[]{
    {"Settings", "Settings"},
    {"app.launching", "Starting…"},
    {"menu.file", "File"},
    {"menu.bar", "Menus"},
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
    {"companionFailure.title", "The companion could not open"},
    {"companionFailure.accessibilityLost",
     "Corvane Talvo lost the desktop's accessibility, through which it follows the window. Quit the window's "
     "application and open it again, then click the mascot again. If that does not help, quit Corvane Talvo and "
     "open it again."},
    {"companionFailure.windowTooSmall",
     "The companion opens only beside a window at least 320 px wide. Make the window wider, or bring the window you "
     "want it beside to the front, then click the mascot again."},
    {"companionFailure.placement",
     "The companion could not be placed beside this window. Click the mascot again; if it keeps happening, report it "
     "with Report a Problem in Settings."},
    {"companionFailure.records",
     "Corvane Talvo could not read or save which conversation belongs to this window. Check that your home folder "
     "has free space and can be written to, then click the mascot again."},
    {"companionFailure.other",
     "Opening the companion failed inside Corvane Talvo. Click the mascot again; if it keeps happening, report it "
     "with Report a Problem in Settings."},
    {"companionFailure.details", "Details:"},
    {"companionFailure.ok", "OK"},
    // The window's title buttons, which GTK names in the process's locale, not the interface language.
    {"window.close", "Close"},
    {"window.minimize", "Minimize"},
    {"window.maximize", "Maximize"},
    {"window.restore", "Restore"},
};

constexpr LocalizedText kShellArabic[]{
    {"Settings", "الإعدادات"}, {"menu.file.newTask", "مهمة جديدة"}, {"menu.quit", "إنهاء Corvane Talvo"},
    {"app.launching", "جارٍ البدء…"}, {"menu.file", "ملف"}, {"menu.bar", "القوائم"}, {"menu.window", "نافذة"},
    {"runtime.ready", "الوكيل جاهز."},
    {"menu.openConversation", "فتح المحادثة"}, {"menu.settings", "الإعدادات…"}, {"runtime.restart", "إعادة التشغيل"},
    {"runtime.stopping", "الوكيل يتوقف…"}, {"runtime.stopped", "توقّف الوكيل."}, {"runtime.failed", "توقّف الوكيل عن العمل:"},
    {"runtime.unavailable", "الوكيل غير متاح في هذا الإعداد:"},
    {"window.close", "إغلاق"}, {"window.minimize", "تصغير"}, {"window.maximize", "تكبير"}, {"window.restore", "استعادة"},
    {"companionFailure.title", "تعذّر فتح المرافق"},
    {"companionFailure.accessibilityLost",
     "فقد Corvane Talvo اتصاله بإمكانية الوصول في سطح المكتب، وبها يتابع النافذة. أغلق تطبيق النافذة وافتحه من جديد، "
     "ثم انقر التميمة مرة أخرى. إن لم يُجدِ ذلك، فأغلق Corvane Talvo وافتحه من جديد."},
    {"companionFailure.windowTooSmall",
     "لا يُفتح المرافق إلا بجانب نافذة لا يقل عرضها عن 320 بكسل. وسّع النافذة، أو اجلب إلى الأمام النافذة التي تريده "
     "بجانبها، ثم انقر التميمة مرة أخرى."},
    {"companionFailure.placement",
     "تعذّر وضع المرافق بجانب هذه النافذة. انقر التميمة مرة أخرى؛ وإن تكرر ذلك، فأبلغ عنه من «الإبلاغ عن مشكلة» في الإعدادات."},
    {"companionFailure.records",
     "تعذّر على Corvane Talvo قراءة أو حفظ المحادثة التي تخص هذه النافذة. تأكد أن في مجلد المنزل مساحة فارغة وأنه قابل "
     "للكتابة، ثم انقر التميمة مرة أخرى."},
    {"companionFailure.other",
     "فشل فتح المرافق داخل Corvane Talvo. انقر التميمة مرة أخرى؛ وإن تكرر ذلك، فأبلغ عنه من «الإبلاغ عن مشكلة» في الإعدادات."},
    {"companionFailure.details", "التفاصيل:"},
    {"companionFailure.ok", "حسنًا"}};

constexpr LocalizedText kShellHebrew[]{
    {"Settings", "הגדרות"}, {"menu.file.newTask", "משימה חדשה"}, {"menu.quit", "צא מ-Corvane Talvo"},
    {"app.launching", "מתחיל…"}, {"menu.file", "קובץ"}, {"menu.bar", "תפריטים"}, {"menu.window", "חלון"},
    {"runtime.ready", "הסוכן מוכן."},
    {"menu.openConversation", "פתיחת השיחה"}, {"menu.settings", "הגדרות…"}, {"runtime.restart", "הפעלה מחדש"},
    {"runtime.stopping", "הסוכן נעצר…"}, {"runtime.stopped", "הסוכן נעצר."}, {"runtime.failed", "הסוכן הפסיק לעבוד:"},
    {"runtime.unavailable", "הסוכן אינו זמין בהגדרה הזו:"},
    {"window.close", "סגירה"}, {"window.minimize", "מזעור"}, {"window.maximize", "הגדלה"}, {"window.restore", "שחזור"},
    {"companionFailure.title", "לא ניתן היה לפתוח את המלווה"},
    {"companionFailure.accessibilityLost",
     "היישום Corvane Talvo איבד את הנגישות של שולחן העבודה, שדרכה הוא עוקב אחרי החלון. סגור את היישום של החלון ופתח אותו "
     "מחדש, ואז לחץ שוב על הקמע. אם זה לא עוזר, סגור את Corvane Talvo ופתח אותו מחדש."},
    {"companionFailure.windowTooSmall",
     "המלווה נפתח רק ליד חלון שרוחבו 320 פיקסלים לפחות. הרחב את החלון, או הבא לחזית את החלון שלידו תרצה אותו, ואז "
     "לחץ שוב על הקמע."},
    {"companionFailure.placement",
     "לא ניתן היה למקם את המלווה ליד החלון הזה. לחץ שוב על הקמע; אם זה חוזר, דווח על כך דרך „דיווח על בעיה” בהגדרות."},
    {"companionFailure.records",
     "היישום Corvane Talvo לא הצליח לקרוא או לשמור איזו שיחה שייכת לחלון הזה. ודא שבתיקיית הבית יש מקום פנוי ושאפשר לכתוב "
     "אליה, ואז לחץ שוב על הקמע."},
    {"companionFailure.other",
     "פתיחת המלווה נכשלה בתוך Corvane Talvo. לחץ שוב על הקמע; אם זה חוזר, דווח על כך דרך „דיווח על בעיה” בהגדרות."},
    {"companionFailure.details", "פרטים:"},
    {"companionFailure.ok", "אישור"}};

}  // namespace

const LocalizedTextCatalog& shellTextCatalog() {
  static const LocalizedTextCatalog catalog{
      kShellEnglish, {{WayfernLanguage::arabic, kShellArabic}, {WayfernLanguage::hebrew, kShellHebrew}}};
  return catalog;
}

std::string shellText(std::string_view key, WayfernLanguage language) {
  if (const auto text = shellTextCatalog().find(key, language)) return std::string(*text);
  // The texts the shell shares with the conversation window (its title, Show Home) are the window's.
  return conversationWindowText(key, language);
}

}  // namespace wayfern
