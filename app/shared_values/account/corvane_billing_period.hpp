#pragma once
// The billing period a membership's interval names; a text of no period is `unrecognized` and keeps
// the text as it came.
#include <string>

namespace wayfern {

struct CorvaneBillingPeriod {
  enum class Case { none, once, monthly, everyThreeMonths, everySixMonths, yearly, unrecognized };

  Case kind = Case::none;
  std::string unrecognizedInterval;  // only for `unrecognized`

  friend bool operator==(const CorvaneBillingPeriod&, const CorvaneBillingPeriod&) = default;
};

}  // namespace wayfern
