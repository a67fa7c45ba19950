#include "app/conversation/launch_hints/launch_hint_texts.hpp"

#include "app/shared_values/localized_text_catalog.hpp"

namespace wayfern {

namespace {

constexpr LocalizedText kEnglish[]{
    {"menuBar.fullscreenHint.message", "While this window is full screen, your character waits in the panel."},
    {"menuBar.mascotHint.title", "Your character is in the panel"},
    {"menuBar.mascotHint.message", "When it cannot sit on your window, it waits in the panel. Click it to chat."},
    {"menuBar.applicationHint.title", "Corvane Talvo is in the panel"},
    {"menuBar.applicationHint.message", "Click the panel's status icon to chat."},
    {"menuBar.hint.rightClick", "Right-click it for more options."},
    {"common.close", "Close"},
};

constexpr LocalizedText kArabic[]{
    {"menuBar.fullscreenHint.message", "تنتظرك شخصيتك في الشريط العلوي ما دامت هذه النافذة بملء الشاشة."},
    {"menuBar.mascotHint.title", "شخصيتك هنا في الأعلى"},
    {"menuBar.mascotHint.message", "عندما لا تستطيع الجلوس على نافذتك تنتظر في الشريط العلوي. انقر عليها للمحادثة."},
    {"menuBar.applicationHint.title", "Corvane Talvo هنا في الأعلى"},
    {"menuBar.applicationHint.message", "انقر على الأيقونة في الشريط العلوي للمحادثة."},
    {"menuBar.hint.rightClick", "انقر بالزر الأيمن لمزيد من الخيارات."},
    {"common.close", "إغلاق"},
};

constexpr LocalizedText kHebrew[]{
    {"menuBar.fullscreenHint.message", "הדמות שלך מחכה בסרגל העליון כל עוד החלון הזה במסך מלא."},
    {"menuBar.mascotHint.title", "הדמות שלך נמצאת כאן למעלה"},
    {"menuBar.mascotHint.message", "כשהיא לא יכולה לשבת על החלון שלך, היא מחכה בסרגל העליון. לחץ עליה כדי לשוחח."},
    {"menuBar.applicationHint.title", "Corvane Talvo נמצא כאן למעלה"},
    {"menuBar.applicationHint.message", "לחץ על הסמל בסרגל העליון כדי לשוחח."},
    {"menuBar.hint.rightClick", "לחץ לחיצה ימנית לאפשרויות נוספות."},
    {"common.close", "סגירה"},
};

const LocalizedTextCatalog& launchHintTexts() {
  static const LocalizedTextCatalog catalog{kEnglish,
                                            {{WayfernLanguage::arabic, kArabic}, {WayfernLanguage::hebrew, kHebrew}}};
  return catalog;
}

}  // namespace

std::string launchHintText(std::string_view key, WayfernLanguage language) {
  return launchHintTexts().text(key, language);
}

}  // namespace wayfern
