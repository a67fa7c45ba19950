#include "app/companion/mascot_overlay/view/mascot_visibility_texts.hpp"

#include "app/shared_values/localized_text_catalog.hpp"

namespace wayfern {
namespace {

constexpr LocalizedText kMascotVisibilityArabic[]{
    {kMascotVisibilityHide.key, "إخفاء الشخصية"},
    {kMascotVisibilityShow.key, "إظهار الشخصية"},
    {kMascotVisibilityCancel.key, "إلغاء"},
    {kMascotVisibilityConfirmTitle.key, "إخفاء الشخصية؟"},
    {kMascotVisibilityConfirmWithShortcut.key,
     "للدردشة، استخدم الاختصار %@،\nأو انقر أيقونة Corvane Talvo قرب أعلى يمين شاشتك في اللوحة."},
    {kMascotVisibilityConfirmWithoutShortcut.key, "للدردشة، انقر أيقونة Corvane Talvo قرب أعلى يمين شاشتك في اللوحة."},
};

// Every other key and language is the text's English default.
const LocalizedTextCatalog& mascotVisibilityTexts() {
  static const LocalizedTextCatalog catalog{{}, {{WayfernLanguage::arabic, kMascotVisibilityArabic}}};
  return catalog;
}

constexpr std::string_view kShortcutPlaceholder = "%@";

}  // namespace

std::string mascotVisibilityText(const MascotVisibilityText& text, WayfernLanguage language) {
  return std::string(mascotVisibilityTexts().find(text.key, language).value_or(text.englishDefault));
}

WayfernLanguage mascotHideConfirmationLanguage(bool withShortcut, WayfernLanguage language) {
  const std::string_view keys[]{
      kMascotVisibilityConfirmTitle.key, kMascotVisibilityCancel.key, kMascotVisibilityHide.key,
      withShortcut ? kMascotVisibilityConfirmWithShortcut.key : kMascotVisibilityConfirmWithoutShortcut.key};
  return mascotVisibilityTexts().languageCovering(keys, language);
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
