#include "app/companion/mascot_overlay/view/mascot_visibility_texts.hpp"

#include "app/shared_values/localized_text_catalog.hpp"

namespace wayfern {
namespace {

constexpr LocalizedText kMascotVisibilityEnglish[]{
    {kMascotVisibilityHide.key, kMascotVisibilityHide.englishDefault},
    {kMascotVisibilityShow.key, kMascotVisibilityShow.englishDefault},
    {kMascotVisibilityCancel.key, kMascotVisibilityCancel.englishDefault},
    {kMascotVisibilityConfirmTitle.key, kMascotVisibilityConfirmTitle.englishDefault},
    {kMascotVisibilityConfirmWithShortcut.key, kMascotVisibilityConfirmWithShortcut.englishDefault},
    {kMascotVisibilityConfirmWithoutShortcut.key, kMascotVisibilityConfirmWithoutShortcut.englishDefault},
};

constexpr LocalizedText kMascotVisibilityArabic[]{
    {kMascotVisibilityHide.key, "إخفاء الشخصية"},
    {kMascotVisibilityShow.key, "إظهار الشخصية"},
    {kMascotVisibilityCancel.key, "إلغاء"},
    {kMascotVisibilityConfirmTitle.key, "إخفاء الشخصية؟"},
    {kMascotVisibilityConfirmWithShortcut.key,
     "للدردشة، استخدم الاختصار %@،\nأو انقر أيقونة Corvane Talvo قرب أعلى يمين شاشتك في اللوحة."},
    {kMascotVisibilityConfirmWithoutShortcut.key, "للدردشة، انقر أيقونة Corvane Talvo قرب أعلى يمين شاشتك في اللوحة."},
};

constexpr LocalizedText kMascotVisibilityHebrew[]{
    {kMascotVisibilityHide.key, "הסתר את הדמות"},
    {kMascotVisibilityShow.key, "הצג את הדמות"},
    {kMascotVisibilityCancel.key, "ביטול"},
    {kMascotVisibilityConfirmTitle.key, "להסתיר את הדמות?"},
    {kMascotVisibilityConfirmWithShortcut.key,
     "כדי לשוחח, השתמש בקיצור המקשים %@,\nאו לחץ על הסמל של Corvane Talvo ליד הפינה הימנית העליונה של המסך, בלוח."},
    {kMascotVisibilityConfirmWithoutShortcut.key, "כדי לשוחח, לחץ על הסמל של Corvane Talvo ליד הפינה הימנית העליונה של המסך, בלוח."},
};

constexpr std::string_view kShortcutPlaceholder = "%@";

}  // namespace

// Every other language is English.
const LocalizedTextCatalog& mascotVisibilityTextCatalog() {
  static const LocalizedTextCatalog catalog{
      kMascotVisibilityEnglish, {{WayfernLanguage::arabic, kMascotVisibilityArabic}, {WayfernLanguage::hebrew, kMascotVisibilityHebrew}}};
  return catalog;
}

std::string mascotVisibilityText(const MascotVisibilityText& text, WayfernLanguage language) {
  return std::string(mascotVisibilityTextCatalog().find(text.key, language).value_or(text.englishDefault));
}

WayfernLanguage mascotHideConfirmationLanguage(bool withShortcut, WayfernLanguage language) {
  const std::string_view keys[]{
      kMascotVisibilityConfirmTitle.key, kMascotVisibilityCancel.key, kMascotVisibilityHide.key,
      withShortcut ? kMascotVisibilityConfirmWithShortcut.key : kMascotVisibilityConfirmWithoutShortcut.key};
  return mascotVisibilityTextCatalog().languageCovering(keys, language);
}

std::string mascotHideConfirmationMessage(std::optional<std::string_view> shortcutDisplayName, WayfernLanguage language) {
  if (!shortcutDisplayName) return mascotVisibilityText(kMascotVisibilityConfirmWithoutShortcut, language);
  const std::string text = mascotVisibilityText(kMascotVisibilityConfirmWithShortcut, language);
  std::string message;
  std::size_t from = 0;
  for (auto at = text.find(kShortcutPlaceholder); at != std::string::npos; at = text.find(kShortcutPlaceholder, from)) {
    message.append(text, from, at - from);
    message.append(*shortcutDisplayName);
    from = at + kShortcutPlaceholder.size();
  }
  message.append(text, from);
  return message;
}

}  // namespace wayfern
