#include "app/settings_window/account/settings_account_credit_section.hpp"

#include <algorithm>

#include "app/settings_window/account/settings_locale_format.hpp"
#include "app/shared_values/locale_whole_number_text.hpp"

namespace wayfern {

namespace {

using Kind = CorvaneDisplayedCredit::Kind;

std::string_view titleKey(Kind kind) {
  switch (kind) {
    case Kind::basic: return "settings.account.basicCredits";
    case Kind::advanced: return "settings.account.advancedCredits";
    case Kind::newAdvanced: return "settings.account.credits";
    case Kind::newAdvancedDailyFallback: return "settings.account.dailyExtraCredits";
  }
  return "settings.account.credits";
}

SettingsCreditFraction fraction(const CorvaneCredit& credit, std::string_view locale) {
  return {localeWholeNumberText(credit.remaining, locale), localeWholeNumberText(credit.count, locale)};
}

SettingsCreditProgress progress(const CorvaneCredit& credit) {
  return {static_cast<double>(std::min(credit.count, credit.remaining)),
          credit.count < 2 ? 1.0 : static_cast<double>(credit.count)};
}

}  // namespace

bool isUnlimitedCredit(Kind kind, const CorvanePlanTier& tier) {
  using Tier = CorvanePlanTier::Case;
  if (kind != Kind::basic && kind != Kind::advanced) return false;
  const auto plan = tier.kind;
  return plan == Tier::pocket || plan == Tier::unlimited || plan == Tier::plus || plan == Tier::ultra;
}

SettingsAccountCreditSection settingsAccountCreditSection(const CorvaneDisplayedCredit& displayed,
                                                          const CorvaneMembership& membership,
                                                          std::string_view localeIdentifier,
                                                          std::string_view timeZoneIdentifier) {
  const auto& credit = displayed.credit;
  SettingsAccountCreditSection section{.titleKey = titleKey(displayed.kind),
                                       .planCredits = std::nullopt,
                                       .dailyRemaining = std::nullopt,
                                       .resetDate = std::nullopt};
  if (displayed.kind == Kind::newAdvancedDailyFallback) {
    section.dailyRemaining = fraction(credit, localeIdentifier);
  } else {
    SettingsAccountPlanCredits plan{.unlimited = isUnlimitedCredit(displayed.kind, membership.planTier()),
                                    .remaining = std::nullopt,
                                    .progress = std::nullopt,
                                    .extraRemaining = localeWholeNumberText(credit.extraRemaining, localeIdentifier)};
    if (!plan.unlimited) {
      plan.remaining = fraction(credit, localeIdentifier);
      plan.progress = progress(credit);
    }
    section.planCredits = std::move(plan);
  }
  if (credit.resetTimeUnixSeconds >= 1) {
    section.resetDate = localeDateText(static_cast<double>(credit.resetTimeUnixSeconds), LocaleDateLength::medium,
                                       localeIdentifier, timeZoneIdentifier);
  }
  return section;
}

}  // namespace wayfern
