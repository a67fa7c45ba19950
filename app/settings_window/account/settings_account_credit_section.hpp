#pragma once
// What one credit section of the account page shows for a displayed credit: its title, then either the
// plan-credit row, the progress bar and the extra-credit row, or, for the daily fallback, the one
// remaining row; and the reset date when the credit resets. Texts are keys of the settings text table;
// numbers and the date are already written for the locale. A pure value: no state, no actions.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/shared_values/account/corvane_membership.hpp"
#include "app/shared_values/account/corvane_usage.hpp"

namespace wayfern {

// "remaining" "/" "count", each written for the locale.
struct SettingsCreditFraction {
  std::string remaining;
  std::string count;
  friend bool operator==(const SettingsCreditFraction&, const SettingsCreditFraction&) = default;
};

// The remaining share of the allowance: `value` never exceeds `total`, and `total` is 1 below an
// allowance of 2 so that an empty allowance shows an empty bar.
struct SettingsCreditProgress {
  double value = 0;
  double total = 1;
  friend bool operator==(const SettingsCreditProgress&, const SettingsCreditProgress&) = default;
};

struct SettingsAccountPlanCredits {
  // Unlimited: the value reads "settings.account.unlimited", with no fraction and no progress bar.
  bool unlimited = false;
  std::optional<SettingsCreditFraction> remaining;
  std::optional<SettingsCreditProgress> progress;
  std::string extraRemaining;
  friend bool operator==(const SettingsAccountPlanCredits&, const SettingsAccountPlanCredits&) = default;
};

struct SettingsAccountCreditSection {
  std::string_view titleKey;
  // Basic, advanced and new advanced credits.
  std::optional<SettingsAccountPlanCredits> planCredits;
  // The daily fallback credit: the row "settings.account.usageRemaining".
  std::optional<SettingsCreditFraction> dailyRemaining;
  // The row "settings.account.usageResets", when the credit resets at all.
  std::optional<std::string> resetDate;
  friend bool operator==(const SettingsAccountCreditSection&, const SettingsAccountCreditSection&) = default;
};

// Pocket, unlimited, plus and ultra plans have unlimited basic and advanced credits; no other credit
// and no unrecognised plan is unlimited.
bool isUnlimitedCredit(CorvaneDisplayedCredit::Kind kind, const CorvanePlanTier& tier);

// The section for `credit` under `membership`; the reset date is written in the locale's medium form
// for the time zone.
SettingsAccountCreditSection settingsAccountCreditSection(const CorvaneDisplayedCredit& credit,
                                                          const CorvaneMembership& membership,
                                                          std::string_view localeIdentifier,
                                                          std::string_view timeZoneIdentifier);

}  // namespace wayfern
