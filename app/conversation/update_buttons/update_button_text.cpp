#include "app/conversation/update_buttons/update_button_text.hpp"

#include "app/shared_values/localized_text_catalog.hpp"

namespace wayfern {
namespace {

constexpr LocalizedText kUpdateButtonEnglish[]{
    {"update.action", "Update"},
    {"update.installLocation.action", "Can’t Update Here"},
    {"update.installLocation.instructions",
     "This copy of Corvane Talvo is installed where it cannot update itself. Install it in a folder of your "
     "own, or update it with the package manager that installed it."},
    {"update.inProgress", "Installing the update…"},
    {"update.retry", "Try the update again"},
    // One text argument: the version.
    {"update.action.version", "Update to version {}"},
    {"common.ok", "OK"},
};

constexpr LocalizedText kUpdateButtonArabic[]{
    {"update.action", "تحديث"},
    {"update.installLocation.action", "لا يمكن التحديث هنا"},
    {"update.installLocation.instructions",
     "نسخة Corvane Talvo هذه مثبتة في مكان لا يمكنها فيه تحديث نفسها. ثبّتها في مجلد خاص بك، أو حدّثها بمدير "
     "الحزم الذي ثبّتها."},
    {"update.inProgress", "جارٍ تثبيت التحديث…"},
    {"update.retry", "أعد محاولة التحديث"},
    {"update.action.version", "التحديث إلى الإصدار {}"},
    {"common.ok", "حسنًا"},
};

constexpr LocalizedText kUpdateButtonHebrew[]{
    {"update.action", "עדכון"},
    {"update.installLocation.action", "אי אפשר לעדכן כאן"},
    {"update.installLocation.instructions",
     "העותק הזה של Corvane Talvo מותקן במקום שבו הוא אינו יכול לעדכן את עצמו. התקן אותו בתיקייה משלך, או "
     "עדכן אותו באמצעות מנהל החבילות שהתקין אותו."},
    {"update.inProgress", "מתקין את העדכון…"},
    {"update.retry", "נסה שוב לעדכן"},
    {"update.action.version", "עדכון לגרסה {}"},
    {"common.ok", "אישור"},
};

}  // namespace

const LocalizedTextCatalog& updateButtonTextCatalog() {
  static const LocalizedTextCatalog catalog{
      kUpdateButtonEnglish, {{WayfernLanguage::arabic, kUpdateButtonArabic}, {WayfernLanguage::hebrew, kUpdateButtonHebrew}}};
  return catalog;
}

std::string updateButtonText(std::string_view key, WayfernLanguage language) {
  return updateButtonTextCatalog().text(key, language);
}

}  // namespace wayfern
