#include "app/companion/mascot_overlay/view/mascot_visibility_texts.hpp"

#include "app/shared_values/localized_text_catalog.hpp"

namespace wayfern {
namespace {

constexpr LocalizedText kMascotVisibilityArabic[]{
    {kMascotVisibilityHide.key, "إخفاء الشخصية"},
    {kMascotVisibilityShow.key, "إظهار الشخصية"},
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
