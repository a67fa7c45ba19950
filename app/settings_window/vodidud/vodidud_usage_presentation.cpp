#include "app/settings_window/vodidud/vodidud_usage_presentation.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include <unicode/datefmt.h>
#include <unicode/numfmt.h>
#include <unicode/timezone.h>

namespace wayfern {

namespace {

std::string utf8OfUsageText(const icu::UnicodeString& text) {
  std::string result;
  text.toUTF8String(result);
  return result;
}

std::string usagePercentText(double remaining, const SettingsLocale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> format(
      icu::NumberFormat::createPercentInstance(icu::Locale(locale.localeIdentifier.c_str()), status));
  if (U_FAILURE(status) || !format) return std::to_string(static_cast<int>(std::lround(remaining))) + "%";
  format->setMaximumFractionDigits(0);
  icu::UnicodeString text;
  format->format(remaining / 100, text);
  return utf8OfUsageText(text);
}

std::string usageResetText(double secondsSince1970, const SettingsLocale& locale) {
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
      icu::DateFormat::kMedium, icu::DateFormat::kShort, icu::Locale(locale.localeIdentifier.c_str())));
  if (!format) return {};
  if (!locale.timeZone.empty()) {
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(locale.timeZone)));
  }
  icu::UnicodeString text;
  format->format(static_cast<UDate>(secondsSince1970 * 1000), text);
  return utf8OfUsageText(text);
}

}  // namespace

std::optional<double> vodidudRemainingShare(const std::optional<double>& usedPercent) {
  if (!usedPercent || !std::isfinite(*usedPercent)) return std::nullopt;
  return std::clamp(100 - *usedPercent, 0.0, 100.0);
}

VodiDUDUsageWindowPresentation vodidudUsageWindow(const VodiDUDRateLimit::Window& window, const SettingsLocale& locale) {
  VodiDUDUsageWindowPresentation shown;
  shown.remaining = vodidudRemainingShare(window.used_percent);
  if (shown.remaining) shown.remainingText = usagePercentText(*shown.remaining, locale);
  if (window.resets_at) shown.resetsAtText = usageResetText(*window.resets_at, locale);
  return shown;
}

std::vector<VodiDUDUsageBlockPresentation> vodidudUsageBlocks(const std::vector<VodiDUDRateLimit>& limits,
                                                              const SettingsLocale& locale) {
  std::vector<VodiDUDUsageBlockPresentation> blocks;
  blocks.reserve(limits.size());
  for (const VodiDUDRateLimit& limit : limits) {
    VodiDUDUsageBlockPresentation block{limit.limit_name, std::nullopt, std::nullopt};
    if (limit.primary) block.primary = vodidudUsageWindow(*limit.primary, locale);
    if (limit.secondary) block.secondary = vodidudUsageWindow(*limit.secondary, locale);
    blocks.push_back(std::move(block));
  }
  return blocks;
}

}  // namespace wayfern
