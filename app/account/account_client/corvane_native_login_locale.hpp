#pragma once
// The language of the web sign-in page; the raw value is the page's path segment.
#include <optional>
#include <string_view>

namespace wayfern {

enum class CorvaneNativeLoginLocale { english, simplifiedChinese, traditionalChinese, japanese };

// "en", "zh-CN", "zh-TW" or "ja".
std::string_view rawValue(CorvaneNativeLoginLocale locale);
// Exact, case-sensitive match of a raw value; any other text gives nothing.
std::optional<CorvaneNativeLoginLocale> corvaneNativeLoginLocaleFromRawValue(std::string_view text);

}  // namespace wayfern
