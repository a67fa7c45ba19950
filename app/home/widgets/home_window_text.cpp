#include "app/home/widgets/home_window_text.hpp"

#include "app/conversation/history_list/home_text.hpp"
#include "app/shared_values/localized_text_catalog.hpp"
#include "app/shared_values/text_direction.hpp"

namespace wayfern {

namespace {

constexpr LocalizedText kHomeWindowEnglish[]{
    {"app.launching", "Starting Corvane Talvo…"},
    {"common.close", "Close"},
    {"permission.allowed", "Allowed"},
    {"mascot.visibility.hide", "Hide Character"},
    {"mascot.visibility.show", "Show Character"},
    {"Character %@", "Character {}"},
    {"home.page.accessibilityLabel", "Home"},
};

constexpr LocalizedText kHomeWindowArabic[]{
    {"app.launching", "جارٍ تشغيل Corvane Talvo…"},
    {"common.close", "إغلاق"},
    {"permission.allowed", "مسموح"},
    {"mascot.visibility.hide", "إخفاء الشخصية"},
    {"mascot.visibility.show", "إظهار الشخصية"},
    {"Character %@", "الشخصية {}"},
    {"home.page.accessibilityLabel", "الصفحة الرئيسية"},
};

constexpr LocalizedText kHomeWindowHebrew[]{
    {"app.launching", "מפעיל את Corvane Talvo…"},
    {"common.close", "סגירה"},
    {"permission.allowed", "מותר"},
    {"mascot.visibility.hide", "הסתר את הדמות"},
    {"mascot.visibility.show", "הצג את הדמות"},
    {"Character %@", "דמות {}"},
    {"home.page.accessibilityLabel", "דף הבית"},
};

}  // namespace

const LocalizedTextCatalog& homeWindowTextCatalog() {
  static const LocalizedTextCatalog catalog{
      kHomeWindowEnglish, {{WayfernLanguage::arabic, kHomeWindowArabic}, {WayfernLanguage::hebrew, kHomeWindowHebrew}}};
  return catalog;
}

// The window's own keys first; its "home." keys are the shared catalog's.
std::optional<std::string> homeWindowTextIfPresent(std::string_view key, WayfernLanguage language) {
  if (const auto text = homeWindowTextCatalog().find(key, language)) return std::string(*text);
  if (const auto text = homeTextIfPresent(key, language)) return std::string(*text);
  return std::nullopt;
}

WayfernLanguage homeWindowTextsLanguage(WayfernLanguage language) {
  return homeTextsLanguage(homeWindowTextCatalog().languageCoveringEveryKey(language));
}

std::string homeWindowText(std::string_view key, WayfernLanguage language) {
  return homeWindowTextIfPresent(key, language).value_or(std::string(key));
}

std::string homeWindowFormat(std::string_view key, std::string_view argument, WayfernLanguage language) {
  std::string text = homeWindowText(key, language);
  // Set apart in a right-to-left text, so a name or number keeps its own order.
  if (const auto slot = text.find("{}"); slot != std::string::npos) text.replace(slot, 2, isolatedIn(language, argument));
  return text;
}

}  // namespace wayfern
