#pragma once
// The language settings a view tree is shown with: the person's language preference (for what reads
// it further down, the update buttons for one), the locale of the effective interface language, and
// the writing direction that follows from it.
#include <string>
#include <string_view>

#include "app/shared_values/wayfern_language.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(WayfernLayoutDirection, leftToRight, rightToLeft);

struct WayfernLocalization {
  WayfernLanguagePreference languagePreference = WayfernLanguagePreference::followSystem;
  std::string localeIdentifier;  // "en", "zh-Hans", "pt-BR", ...
  WayfernLayoutDirection layoutDirection = WayfernLayoutDirection::leftToRight;

  static WayfernLocalization of(WayfernLanguagePreference preference, WayfernLanguage effectiveLanguage);
  friend bool operator==(const WayfernLocalization&, const WayfernLocalization&) = default;
};

// Right to left for "ar" and "he", left to right for every other locale code.
WayfernLayoutDirection layoutDirectionOfLocale(std::string_view localeIdentifier);

}  // namespace wayfern
