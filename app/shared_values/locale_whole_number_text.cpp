#include "app/shared_values/locale_whole_number_text.hpp"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <memory>

namespace wayfern {

std::string localeWholeNumberText(std::int64_t value, std::string_view localeIdentifier) {
  UErrorCode status = U_ZERO_ERROR;
  // ICU wants the identifier NUL-terminated.
  const icu::Locale locale(std::string(localeIdentifier).c_str());
  const std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(locale, status));
  if (U_FAILURE(status) || !format) return std::to_string(value);
  format->setGroupingUsed(true);
  icu::UnicodeString text;
  format->format(static_cast<int64_t>(value), text);
  std::string written;
  text.toUTF8String(written);
  return written;
}

}  // namespace wayfern
