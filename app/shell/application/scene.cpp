#include "app/shell/application/scene.hpp"

namespace wayfern {

bool isRightToLeft(WayfernLanguage language) {
  const auto identifier = localeIdentifier(language);
  return identifier == "ar" || identifier == "he";
}

}  // namespace wayfern
