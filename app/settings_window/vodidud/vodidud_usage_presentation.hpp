#pragma once
// The usage windows of the VodiDUD settings page: per limit its name and the share left of each
// window with its reset time, formatted for the page's locale. Pure.
#include <optional>
#include <string>
#include <vector>

#include "libs/signin_status/vodidud_rate_limit.hpp"

namespace wayfern {

// Where the texts are formatted: an ICU locale identifier ("en_US") and a time-zone identifier
// ("Europe/Berlin"; empty: the host's).
struct SettingsLocale {
  std::string localeIdentifier = "en_US";
  std::string timeZone;
  friend bool operator==(const SettingsLocale&, const SettingsLocale&) = default;
};

struct VodiDUDUsageWindowPresentation {
  // The share left, 0 to 100, and its text ("42%"); both absent when the used share is not a number.
  std::optional<double> remaining;
  std::optional<std::string> remainingText;
  // The reset instant as date and time; absent without one.
  std::optional<std::string> resetsAtText;
  friend bool operator==(const VodiDUDUsageWindowPresentation&, const VodiDUDUsageWindowPresentation&) = default;
};

struct VodiDUDUsageBlockPresentation {
  std::optional<std::string> name;
  std::optional<VodiDUDUsageWindowPresentation> primary;
  std::optional<VodiDUDUsageWindowPresentation> secondary;
  friend bool operator==(const VodiDUDUsageBlockPresentation&, const VodiDUDUsageBlockPresentation&) = default;
};

// 100 − used, kept within 0 and 100; none for a share that is absent or not finite.
std::optional<double> vodidudRemainingShare(const std::optional<double>& usedPercent);

VodiDUDUsageWindowPresentation vodidudUsageWindow(const VodiDUDRateLimit::Window& window, const SettingsLocale& locale);

// One block per limit, in list order.
std::vector<VodiDUDUsageBlockPresentation> vodidudUsageBlocks(const std::vector<VodiDUDRateLimit>& limits,
                                                              const SettingsLocale& locale);

}  // namespace wayfern
