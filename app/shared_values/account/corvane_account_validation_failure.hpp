#pragma once
// Why an account record (profile, membership or a usage credit) was refused before the rest of the
// application sees it. The case name is the stable failure code.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "foundation/values/failure_cases.hpp"


namespace wayfern {

// Which credit of a usage record a validation failure concerns.
FOUNDATION_NAMED_ENUM(CorvaneCreditKind, basic, advanced, newAdvanced, newAdvancedDailyFallback, elite);

// The case name ("newAdvancedDailyFallback").
std::string_view rawValue(CorvaneCreditKind kind);
// Exact, case-sensitive match of a case name; any other text gives nothing.
std::optional<CorvaneCreditKind> corvaneCreditKindFromRawValue(std::string_view text);

// The cases and what each carries.
#define CORVANE_ACCOUNT_VALIDATION_FAILURE_CASES \
  ((creditPeriodInvalid, CorvaneCreditKind))     \
  ((creditResetTimeInvalid, CorvaneCreditKind))  \
  ((creditCountInvalid, CorvaneCreditKind))      \
  ((creditUsageInvalid, CorvaneCreditKind))      \
  ((userIDEmpty))                                \
  ((avatarURLInvalid))                           \
  ((membershipCreationTimeInvalid))              \
  ((membershipBillingTimeInvalid))               \
  ((membershipPlanNameEmpty))

class CorvaneAccountValidationFailure {
 public:
  using Payload = std::variant<std::monostate, CorvaneCreditKind>;
  FOUNDATION_FAILURE_CASES(CorvaneAccountValidationFailure, CORVANE_ACCOUNT_VALIDATION_FAILURE_CASES);

  // The credit the failure concerns; nothing for the profile and membership cases.
  std::optional<CorvaneCreditKind> creditKind() const;

  // The case name, e.g. "creditUsageInvalid".
  std::string_view code() const;
  // "creditUsageInvalid(Wayfern.CorvaneCreditKind.basic)", "userIDEmpty".
  std::string plainText() const;
  // "Wayfern.CorvaneAccountValidationFailure." followed by the plain form.
  std::string qualifiedText() const;
};

}  // namespace wayfern
