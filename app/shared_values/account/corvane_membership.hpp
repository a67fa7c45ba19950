#pragma once
// The account's membership: plan and billing, as the account service reports it.
#include <cstdint>
#include <expected>
#include <string>

#include "app/shared_values/account/corvane_account_validation_failure.hpp"
#include "app/shared_values/account/corvane_billing_period.hpp"
#include "app/shared_values/account/corvane_plan_tier.hpp"

namespace wayfern {

struct CorvaneMembership {
  std::int64_t createdAtUnixSeconds = 0;
  std::string interval;  // the billing interval as the service names it
  double nextBillingTimeUnixSeconds = 0;
  std::int64_t planID = 0;
  std::string payStatus;      // passed through uninterpreted
  std::string paymentMethod;  // passed through uninterpreted
  std::string planName;
  bool isIOS = false;
  std::string subscriptionStatus;  // passed through uninterpreted

  // The tier of `planName`, compared exactly with the capitalised and the all-lower-case form of each
  // tier's name ("Pro" and "pro" give `pro`; "PRO" or "Pro " give `unrecognized`).
  CorvanePlanTier planTier() const;
  // The period of `interval`, trimmed and lower-cased: "" and "none", "once", "month"/"monthly",
  // "month3", "month6", "year"/"yearly"; any other text is `unrecognized` with `interval` unchanged.
  CorvaneBillingPeriod parseBillingPeriod() const;
  // In order: a negative creation time, a billing time that is negative or not a number, a blank plan
  // name. Changes nothing.
  std::expected<void, CorvaneAccountValidationFailure> validated() const;

  friend bool operator==(const CorvaneMembership&, const CorvaneMembership&) = default;
};

}  // namespace wayfern
