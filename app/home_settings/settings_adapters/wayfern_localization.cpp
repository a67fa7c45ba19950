#include "app/home_settings/settings_adapters/wayfern_localization.hpp"

namespace wayfern {

WayfernLocalization WayfernLocalization::of(WayfernLanguagePreference preference, WayfernLanguage effectiveLanguage) {
  const std::string_view locale = wayfern::localeIdentifier(effectiveLanguage);
  return {preference, std::string(locale), layoutDirectionOfLocale(locale)};
}

WayfernLayoutDirection layoutDirectionOfLocale(std::string_view localeIdentifier) {
  return localeIdentifier == "ar" || localeIdentifier == "he" ? WayfernLayoutDirection::rightToLeft
                                                              : WayfernLayoutDirection::leftToRight;
}

}  // namespace wayfern
