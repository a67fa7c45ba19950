#pragma once
// A quantity as the interface language writes it: its digits (Arabic-Indic in Arabic, Western in
// Hebrew and English) and its digit grouping ("1,234" in English, "1.234" in German). Every count, size
// or amount put into a text shown to the user goes through here; a code (a version, an exit status)
// stays as written. A locale ICU does not know falls back to ICU's root locale, so the text is always
// there.
#include <cstdint>
#include <string>
#include <string_view>

namespace wayfern {

// `localeIdentifier` as `localeIdentifier(WayfernLanguage)` gives it ("ar", "zh-Hans") or as ICU
// writes one ("en_US").
std::string localeWholeNumberText(std::int64_t value, std::string_view localeIdentifier);

}  // namespace wayfern
