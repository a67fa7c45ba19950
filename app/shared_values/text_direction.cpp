#include "app/shared_values/text_direction.hpp"

namespace wayfern {

bool isRightToLeft(WayfernLanguage language) {
  const std::string_view code = localeIdentifier(language);
  return code == "ar" || code == "he";
}

std::string isolatedIn(WayfernLanguage language, std::string_view text) {
  if (!isRightToLeft(language)) return std::string(text);
  return "\u2068" + std::string(text) + "\u2069";
}

}  // namespace wayfern
