#include "app/companion/mascot_overlay/view/mascot_visibility_texts.hpp"

#include <map>

namespace wayfern {
namespace {

using MascotVisibilityTable = std::map<std::string_view, std::string_view, std::less<>>;

// The languages with texts of their own; every other key and language is English.
const MascotVisibilityTable* ownTexts(WayfernLanguage language) {
  static const MascotVisibilityTable arabic{
      {kMascotVisibilityHide.key, "إخفاء الشخصية"},
      {kMascotVisibilityShow.key, "إظهار الشخصية"},
  };
  return language == WayfernLanguage::arabic ? &arabic : nullptr;
}

constexpr std::string_view kShortcutPlaceholder = "%@";

}  // namespace

std::string mascotVisibilityText(const MascotVisibilityText& text, WayfernLanguage language) {
  if (const MascotVisibilityTable* own = ownTexts(language)) {
    if (const auto found = own->find(text.key); found != own->end()) return std::string(found->second);
  }
  return std::string(text.englishDefault);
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
