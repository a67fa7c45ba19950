#include "app/settings_window/account/settings_locale_format.hpp"

#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/ustring.h>

#include <array>
#include <memory>

namespace wayfern {

namespace {

// ICU wants the identifier NUL-terminated.
std::string terminated(std::string_view text) { return std::string(text); }

std::string utf8(const UChar* text, int32_t length) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t needed = 0;
  u_strToUTF8(nullptr, 0, &needed, text, length, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
  std::string result(static_cast<std::size_t>(needed), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8(result.data(), needed, nullptr, text, length, &status);
  return U_SUCCESS(status) ? result : std::string();
}

std::basic_string<UChar> utf16(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t needed = 0;
  u_strFromUTF8(nullptr, 0, &needed, text.data(), static_cast<int32_t>(text.size()), &status);
  std::basic_string<UChar> result(static_cast<std::size_t>(needed), u'\0');
  status = U_ZERO_ERROR;
  u_strFromUTF8(result.data(), needed, nullptr, text.data(), static_cast<int32_t>(text.size()), &status);
  return U_SUCCESS(status) ? result : std::basic_string<UChar>();
}

struct DateFormatClose {
  void operator()(UDateFormat* format) const { udat_close(format); }
};

}  // namespace

std::string localeDateText(double unixSeconds, LocaleDateLength length, std::string_view localeIdentifier,
                           std::string_view timeZoneIdentifier) {
  UErrorCode status = U_ZERO_ERROR;
  const auto zone = utf16(timeZoneIdentifier);
  const std::unique_ptr<UDateFormat, DateFormatClose> format(
      udat_open(UDAT_NONE, length == LocaleDateLength::long_ ? UDAT_LONG : UDAT_MEDIUM,
                terminated(localeIdentifier).c_str(), zone.data(), static_cast<int32_t>(zone.size()), nullptr, 0, &status));
  if (U_FAILURE(status)) return {};
  std::array<UChar, 128> buffer{};
  const int32_t written = udat_format(format.get(), unixSeconds * 1000.0, buffer.data(), buffer.size(), nullptr, &status);
  if (U_FAILURE(status)) return {};
  return utf8(buffer.data(), written);
}

std::string systemTimeZoneIdentifier() {
  UErrorCode status = U_ZERO_ERROR;
  std::array<UChar, 128> buffer{};
  const int32_t length = ucal_getHostTimeZone(buffer.data(), buffer.size(), &status);
  if (U_FAILURE(status) || length <= 0) return "UTC";
  // ICU's name for a host zone it does not know.
  std::string identifier = utf8(buffer.data(), length);
  return identifier == "Etc/Unknown" || identifier.empty() ? "UTC" : identifier;
}

}  // namespace wayfern
