#include "app/home/widgets/home_window_text.hpp"

#include "app/shared_values/localized_text_catalog.hpp"

namespace wayfern {

namespace {

constexpr LocalizedText kHomeWindowEnglish[]{
    {"app.launching", "Starting Corvane Talvo…"},
    {"common.close", "Close"},
    {"permission.allowed", "Allowed"},
    {"mascot.visibility.hide", "Hide Character"},
    {"mascot.visibility.show", "Show Character"},
    {"home.hero.title", "Corvane Talvo"},
    {"home.hero.description", "An assistant that works beside your windows: ask it anything, or let it act in the application in front of you."},
    {"home.hero.feature.window", "Works in your windows"},
    {"home.hero.feature.ask", "Ask anything"},
    {"home.action.open", "Open Corvane Talvo"},
    {"home.open.noWindow", "No window of another application is open to work beside. Open or bring forward the window you want help with, then press Open Corvane Talvo again."},
    {"home.open.failed", "Corvane Talvo could not open beside the window in front. Try again in a moment."},
    {"home.open.windowTooNarrow", "The window in front is too narrow to work beside. Make it at least {} pixels wide, then press Open Corvane Talvo again."},
    {"home.open.windowOffScreen", "The window in front lies outside the screen. Move it onto the screen, then press Open Corvane Talvo again."},
    {"home.open.windowWithoutControls", "The window in front cannot be closed, minimized or maximized, so Corvane Talvo does not work beside it. Bring forward the window you want help with, then press Open Corvane Talvo again."},
    {"home.open.windowUnreadable", "Corvane Talvo could not read the window in front through the desktop's accessibility. Try again in a moment."},
    {"home.permission.title", "Permissions"},
    {"home.permission.setup.title", "Allow accessibility so the assistant can read and operate your windows."},
    {"home.permission.accessibility.title", "Accessibility"},
    {"home.permission.accessibility.detail", "Reads the controls of your windows and operates them for you."},
    {"home.permission.screenCapture.title", "Screen Recording"},
    {"home.permission.screenCapture.detail", "Sees what your windows show when their controls are not enough."},
    {"home.permission.authorize", "Allow"},
    {"home.permissionGate.cancel", "Cancel"},
    {"home.permissionGate.authorize", "Allow"},
    {"home.accessibilityGate.title", "Allow Accessibility"},
    {"home.accessibilityGate.purpose", "The assistant reads and operates the controls of your windows through the desktop's accessibility service."},
    {"home.accessibilityGate.drag.title", "Corvane Talvo"},
    {"home.accessibilityGate.drag.detail", "Allow turns on the desktop's accessibility service for this session."},
    {"home.accessibilityGate.drag.accessibilityLabel", "Corvane Talvo application icon"},
    {"home.accessibilityGate.openSettingsFailure", "The accessibility service could not be turned on. Check that the desktop's accessibility bus is installed, then try again."},
    {"home.accessibilityGate.success.title", "Accessibility is on"},
    {"home.accessibilityGate.nextStep.detail", "The assistant can now work in your windows."},
    {"home.accessibilityGate.recommendation.title", "Also allow Screen Recording"},
    {"home.accessibilityGate.recommendation.detail", "Lets the assistant see windows whose controls it cannot read."},
    {"home.accessibilityGate.recommendation.notNow", "Not Now"},
    {"home.accessibilityGate.recommendation.allow", "Allow"},
    {"home.accessibilityGate.screenCaptureAllowed.title", "Screen Recording is allowed too"},
    {"home.accessibilityGate.screenCaptureAllowed.detail", "The assistant can also see windows whose controls it cannot read."},
    {"home.accessibilityGate.screenCaptureAllowed.continue", "Continue"},
    {"home.screenCaptureGate.title", "Allow Screen Recording"},
    {"home.screenCaptureGate.purpose", "The assistant looks at your windows when their controls do not say enough."},
    {"home.screenCaptureGate.drag.title", "Corvane Talvo"},
    {"home.screenCaptureGate.drag.detail", "On this desktop windows can be captured without a separate permission."},
    {"home.screenCaptureGate.drag.accessibilityLabel", "Corvane Talvo application icon"},
    {"home.screenCaptureGate.openSettingsFailure", "The screen recording settings could not be opened. Try again."},
    {"home.screenCaptureGate.restartRequired", "A change of this permission takes effect after the application restarts."},
    {"home.pet.title", "Character"},
    {"home.pet.detail", "Choose the character that keeps you company."},
    {"home.pet.select", "Select"},
    {"home.pet.selected", "Selected"},
    {"home.pet.gallery.more", "More"},
    {"home.pet.gallery.open", "Open the character gallery"},
    {"home.pet.gallery.title", "Characters"},
    {"home.pet.gallery.detail", "Pick a character; Done adds it to your home row."},
    {"home.pet.gallery.done", "Done"},
    {"home.pet.%@", "Character {}"},
    {"Character %@", "Character {}"},
    {"home.warning.windowAttachment", "The character could not be attached to your windows. Restart the application to try again."},
    {"home.warning.cloud", "The models could not be loaded. Check your connection; the application tries again by itself."},
};

constexpr LocalizedText kHomeWindowArabic[]{
    {"app.launching", "جارٍ تشغيل Corvane Talvo…"},
    {"common.close", "إغلاق"},
    {"permission.allowed", "مسموح"},
    {"mascot.visibility.hide", "إخفاء الشخصية"},
    {"mascot.visibility.show", "إظهار الشخصية"},
    {"home.hero.title", "Corvane Talvo"},
    {"home.hero.description", "مساعد يعمل بجانب نوافذك: اسأله أي شيء، أو دعه يعمل في التطبيق الذي أمامك."},
    {"home.hero.feature.window", "يعمل في نوافذك"},
    {"home.hero.feature.ask", "اسأل أي شيء"},
    {"home.action.open", "افتح Corvane Talvo"},
    {"home.open.noWindow", "لا توجد نافذة مفتوحة لتطبيق آخر للعمل بجانبها. افتح النافذة التي تريد المساعدة فيها أو اجلبها إلى الأمام، ثم اضغط «افتح Corvane Talvo» مجددًا."},
    {"home.open.failed", "تعذّر فتح Corvane Talvo بجانب النافذة الأمامية. حاول مجددًا بعد لحظة."},
    {"home.open.windowTooNarrow", "النافذة الأمامية أضيق من أن يُعمل بجانبها. اجعل عرضها {} بكسل على الأقل، ثم اضغط «افتح Corvane Talvo» مجددًا."},
    {"home.open.windowOffScreen", "النافذة الأمامية خارج الشاشة. انقلها إلى الشاشة، ثم اضغط «افتح Corvane Talvo» مجددًا."},
    {"home.open.windowWithoutControls", "لا يمكن إغلاق النافذة الأمامية أو تصغيرها أو تكبيرها، لذا لا يعمل Corvane Talvo بجانبها. اجلب النافذة التي تريد المساعدة فيها إلى الأمام، ثم اضغط «افتح Corvane Talvo» مجددًا."},
    {"home.open.windowUnreadable", "تعذّر على Corvane Talvo قراءة النافذة الأمامية عبر خدمة إمكانية الوصول في سطح المكتب. حاول مجددًا بعد لحظة."},
    {"home.permission.title", "الأذونات"},
    {"home.permission.setup.title", "اسمح بإمكانية الوصول ليتمكن المساعد من قراءة نوافذك وتشغيلها."},
    {"home.permission.accessibility.title", "إمكانية الوصول"},
    {"home.permission.accessibility.detail", "يقرأ عناصر نوافذك ويشغّلها نيابة عنك."},
    {"home.permission.screenCapture.title", "تسجيل الشاشة"},
    {"home.permission.screenCapture.detail", "يرى ما تعرضه نوافذك حين لا تكفي عناصرها."},
    {"home.permission.authorize", "سماح"},
    {"home.permissionGate.cancel", "إلغاء"},
    {"home.permissionGate.authorize", "سماح"},
    {"home.accessibilityGate.title", "السماح بإمكانية الوصول"},
    {"home.accessibilityGate.purpose", "يقرأ المساعد عناصر نوافذك ويشغّلها عبر خدمة إمكانية الوصول في سطح المكتب."},
    {"home.accessibilityGate.drag.title", "Corvane Talvo"},
    {"home.accessibilityGate.drag.detail", "يشغّل «سماح» خدمة إمكانية الوصول في سطح المكتب لهذه الجلسة."},
    {"home.accessibilityGate.drag.accessibilityLabel", "أيقونة تطبيق Corvane Talvo"},
    {"home.accessibilityGate.openSettingsFailure", "تعذّر تشغيل خدمة إمكانية الوصول. تحقّق من أن ناقل إمكانية الوصول في سطح المكتب مثبّت، ثم حاول مجددًا."},
    {"home.accessibilityGate.success.title", "إمكانية الوصول مفعّلة"},
    {"home.accessibilityGate.nextStep.detail", "يستطيع المساعد الآن العمل في نوافذك."},
    {"home.accessibilityGate.recommendation.title", "اسمح أيضًا بتسجيل الشاشة"},
    {"home.accessibilityGate.recommendation.detail", "يتيح للمساعد رؤية النوافذ التي لا يستطيع قراءة عناصرها."},
    {"home.accessibilityGate.recommendation.notNow", "ليس الآن"},
    {"home.accessibilityGate.recommendation.allow", "سماح"},
    {"home.accessibilityGate.screenCaptureAllowed.title", "تسجيل الشاشة مسموح أيضًا"},
    {"home.accessibilityGate.screenCaptureAllowed.detail", "يستطيع المساعد أيضًا رؤية النوافذ التي لا يستطيع قراءة عناصرها."},
    {"home.accessibilityGate.screenCaptureAllowed.continue", "متابعة"},
    {"home.screenCaptureGate.title", "السماح بتسجيل الشاشة"},
    {"home.screenCaptureGate.purpose", "ينظر المساعد إلى نوافذك حين لا تقول عناصرها ما يكفي."},
    {"home.screenCaptureGate.drag.title", "Corvane Talvo"},
    {"home.screenCaptureGate.drag.detail", "في سطح المكتب هذا يمكن التقاط النوافذ دون إذن منفصل."},
    {"home.screenCaptureGate.drag.accessibilityLabel", "أيقونة تطبيق Corvane Talvo"},
    {"home.screenCaptureGate.openSettingsFailure", "تعذّر فتح إعدادات تسجيل الشاشة. حاول مجددًا."},
    {"home.screenCaptureGate.restartRequired", "يسري تغيير هذا الإذن بعد إعادة تشغيل التطبيق."},
    {"home.pet.title", "الشخصية"},
    {"home.pet.detail", "اختر الشخصية التي ترافقك."},
    {"home.pet.select", "اختيار"},
    {"home.pet.selected", "مختارة"},
    {"home.pet.gallery.more", "المزيد"},
    {"home.pet.gallery.open", "افتح معرض الشخصيات"},
    {"home.pet.gallery.title", "الشخصيات"},
    {"home.pet.gallery.detail", "اختر شخصية؛ يضيفها «تم» إلى صفّك في الشاشة الرئيسية."},
    {"home.pet.gallery.done", "تم"},
    {"home.pet.%@", "الشخصية {}"},
    {"Character %@", "الشخصية {}"},
    {"home.warning.cloud", "تعذّر تحميل النماذج. تحقق من اتصالك؛ سيعيد التطبيق المحاولة تلقائيًا."},
    {"home.warning.windowAttachment", "تعذّر ربط الشخصية بنوافذك. أعد تشغيل التطبيق للمحاولة مجددًا."},
};

constexpr LocalizedText kHomeWindowHebrew[]{
    {"app.launching", "מפעיל את Corvane Talvo…"},
    {"common.close", "סגירה"},
    {"permission.allowed", "מותר"},
    {"mascot.visibility.hide", "הסתר את הדמות"},
    {"mascot.visibility.show", "הצג את הדמות"},
    {"home.hero.title", "Corvane Talvo"},
    {"home.hero.description", "עוזר שעובד לצד החלונות שלך: שאל אותו כל דבר, או תן לו לפעול ביישום שלפניך."},
    {"home.hero.feature.window", "עובד בחלונות שלך"},
    {"home.hero.feature.ask", "שאל כל דבר"},
    {"home.action.open", "פתח את Corvane Talvo"},
    {"home.open.noWindow", "אין חלון פתוח של יישום אחר לעבוד לצידו. פתח את החלון שבו אתה רוצה עזרה או הבא אותו לקדמה, ואז לחץ שוב על \"פתח את Corvane Talvo\"."},
    {"home.open.failed", "Corvane Talvo לא הצליח להיפתח לצד החלון שבקדמה. נסה שוב בעוד רגע."},
    {"home.open.windowTooNarrow", "החלון שבקדמה צר מכדי לעבוד לצידו. הרחב אותו ל־{} פיקסלים לפחות, ואז לחץ שוב על \"פתח את Corvane Talvo\"."},
    {"home.open.windowOffScreen", "החלון שבקדמה נמצא מחוץ למסך. הזז אותו אל המסך, ואז לחץ שוב על \"פתח את Corvane Talvo\"."},
    {"home.open.windowWithoutControls", "לא ניתן לסגור, למזער או להגדיל את החלון שבקדמה, ולכן Corvane Talvo אינו עובד לצידו. הבא לקדמה את החלון שבו אתה רוצה עזרה, ואז לחץ שוב על \"פתח את Corvane Talvo\"."},
    {"home.open.windowUnreadable", "Corvane Talvo לא הצליח לקרוא את החלון שבקדמה דרך שירות הנגישות של שולחן העבודה. נסה שוב בעוד רגע."},
    {"home.permission.title", "הרשאות"},
    {"home.permission.setup.title", "אפשר נגישות כדי שהעוזר יוכל לקרוא את החלונות שלך ולהפעיל אותם."},
    {"home.permission.accessibility.title", "נגישות"},
    {"home.permission.accessibility.detail", "קורא את הפקדים של החלונות שלך ומפעיל אותם בשבילך."},
    {"home.permission.screenCapture.title", "הקלטת מסך"},
    {"home.permission.screenCapture.detail", "רואה מה החלונות שלך מציגים כשהפקדים שלהם אינם מספיקים."},
    {"home.permission.authorize", "אפשר"},
    {"home.permissionGate.cancel", "ביטול"},
    {"home.permissionGate.authorize", "אפשר"},
    {"home.accessibilityGate.title", "אפשר נגישות"},
    {"home.accessibilityGate.purpose", "העוזר קורא את הפקדים של החלונות שלך ומפעיל אותם דרך שירות הנגישות של שולחן העבודה."},
    {"home.accessibilityGate.drag.title", "Corvane Talvo"},
    {"home.accessibilityGate.drag.detail", "\"אפשר\" מפעיל את שירות הנגישות של שולחן העבודה לסשן הנוכחי."},
    {"home.accessibilityGate.drag.accessibilityLabel", "סמל היישום Corvane Talvo"},
    {"home.accessibilityGate.openSettingsFailure", "לא ניתן היה להפעיל את שירות הנגישות. ודא שאפיק הנגישות של שולחן העבודה מותקן, ונסה שוב."},
    {"home.accessibilityGate.success.title", "הנגישות פועלת"},
    {"home.accessibilityGate.nextStep.detail", "העוזר יכול כעת לעבוד בחלונות שלך."},
    {"home.accessibilityGate.recommendation.title", "אפשר גם הקלטת מסך"},
    {"home.accessibilityGate.recommendation.detail", "מאפשרת לעוזר לראות חלונות שאת הפקדים שלהם אינו יכול לקרוא."},
    {"home.accessibilityGate.recommendation.notNow", "לא עכשיו"},
    {"home.accessibilityGate.recommendation.allow", "אפשר"},
    {"home.accessibilityGate.screenCaptureAllowed.title", "גם הקלטת מסך מותרת"},
    {"home.accessibilityGate.screenCaptureAllowed.detail", "העוזר יכול גם לראות חלונות שאת הפקדים שלהם אינו יכול לקרוא."},
    {"home.accessibilityGate.screenCaptureAllowed.continue", "המשך"},
    {"home.screenCaptureGate.title", "אפשר הקלטת מסך"},
    {"home.screenCaptureGate.purpose", "העוזר מסתכל על החלונות שלך כשהפקדים שלהם אינם אומרים די."},
    {"home.screenCaptureGate.drag.title", "Corvane Talvo"},
    {"home.screenCaptureGate.drag.detail", "בשולחן עבודה זה אפשר לצלם חלונות בלי הרשאה נפרדת."},
    {"home.screenCaptureGate.drag.accessibilityLabel", "סמל היישום Corvane Talvo"},
    {"home.screenCaptureGate.openSettingsFailure", "לא ניתן היה לפתוח את הגדרות הקלטת המסך. נסה שוב."},
    {"home.screenCaptureGate.restartRequired", "שינוי של הרשאה זו ייכנס לתוקף לאחר שהיישום יופעל מחדש."},
    {"home.pet.title", "דמות"},
    {"home.pet.detail", "בחר את הדמות שתלווה אותך."},
    {"home.pet.select", "בחר"},
    {"home.pet.selected", "נבחרה"},
    {"home.pet.gallery.more", "עוד"},
    {"home.pet.gallery.open", "פתח את גלריית הדמויות"},
    {"home.pet.gallery.title", "דמויות"},
    {"home.pet.gallery.detail", "בחר דמות; \"סיום\" מוסיף אותה לשורה שלך במסך הבית."},
    {"home.pet.gallery.done", "סיום"},
    {"home.pet.%@", "דמות {}"},
    {"Character %@", "דמות {}"},
    {"home.warning.cloud", "לא ניתן היה לטעון את המודלים. בדוק את החיבור שלך; היישום ינסה שוב בעצמו."},
    {"home.warning.windowAttachment", "לא ניתן היה לצרף את הדמות לחלונות שלך. הפעל מחדש את היישום כדי לנסות שוב."},
};

const LocalizedTextCatalog& homeWindowTexts() {
  static const LocalizedTextCatalog catalog{
      kHomeWindowEnglish, {{WayfernLanguage::arabic, kHomeWindowArabic}, {WayfernLanguage::hebrew, kHomeWindowHebrew}}};
  return catalog;
}

}  // namespace

std::optional<std::string> homeWindowTextIfPresent(std::string_view key, WayfernLanguage language) {
  if (const auto text = homeWindowTexts().find(key, language)) return std::string(*text);
  return std::nullopt;
}

WayfernLanguage homeWindowTextsLanguage(WayfernLanguage language) {
  return homeWindowTexts().languageCoveringEveryKey(language);
}

std::string homeWindowText(std::string_view key, WayfernLanguage language) {
  return homeWindowTexts().text(key, language);
}

std::string homeWindowFormat(std::string_view key, std::string_view argument, WayfernLanguage language) {
  std::string text = homeWindowText(key, language);
  if (const auto slot = text.find("{}"); slot != std::string::npos) text.replace(slot, 2, argument);
  return text;
}

}  // namespace wayfern
