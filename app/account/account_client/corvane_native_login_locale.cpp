#include "app/account/account_client/corvane_native_login_locale.hpp"

#include "foundation/json/string_enum.hpp"

namespace wayfern {
namespace {

constexpr foundation::StringEnumTable<CorvaneNativeLoginLocale, 4> kTexts{{
    {CorvaneNativeLoginLocale::english, "en"},
    {CorvaneNativeLoginLocale::simplifiedChinese, "zh-CN"},
    {CorvaneNativeLoginLocale::traditionalChinese, "zh-TW"},
    {CorvaneNativeLoginLocale::japanese, "ja"},
}};

}  // namespace

std::string_view rawValue(CorvaneNativeLoginLocale locale) { return foundation::enumToString(kTexts, locale); }

std::optional<CorvaneNativeLoginLocale> corvaneNativeLoginLocaleFromRawValue(std::string_view text) {
  return foundation::enumFromString(kTexts, text);
}

}  // namespace wayfern
