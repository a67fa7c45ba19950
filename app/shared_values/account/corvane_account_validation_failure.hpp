#pragma once
// Why an account record (profile, membership or a usage credit) was refused before the rest of the
// application sees it. The case name is the stable failure code.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "foundation/text/case_name.hpp"

namespace wayfern {

// Which credit of a usage record a validation failure concerns.
FOUNDATION_NAMED_ENUM(CorvaneCreditKind, basic, advanced, newAdvanced, newAdvancedDailyFallback, elite);

// The case name ("newAdvancedDailyFallback").
std::string_view rawValue(CorvaneCreditKind kind);
// Exact, case-sensitive match of a case name; any other text gives nothing.
std::optional<CorvaneCreditKind> corvaneCreditKindFromRawValue(std::string_view text);

class CorvaneAccountValidationFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    creditPeriodInvalid,
    creditResetTimeInvalid,
    creditCountInvalid,
    creditUsageInvalid,
    userIDEmpty,
    avatarURLInvalid,
    membershipCreationTimeInvalid,
    membershipBillingTimeInvalid,
    membershipPlanNameEmpty
  );
  using Payload = std::variant<std::monostate, CorvaneCreditKind>;

  static CorvaneAccountValidationFailure creditPeriodInvalid(CorvaneCreditKind kind);
  static CorvaneAccountValidationFailure creditResetTimeInvalid(CorvaneCreditKind kind);
  static CorvaneAccountValidationFailure creditCountInvalid(CorvaneCreditKind kind);
  static CorvaneAccountValidationFailure creditUsageInvalid(CorvaneCreditKind kind);
  static CorvaneAccountValidationFailure userIDEmpty();
  static CorvaneAccountValidationFailure avatarURLInvalid();
  static CorvaneAccountValidationFailure membershipCreationTimeInvalid();
  static CorvaneAccountValidationFailure membershipBillingTimeInvalid();
  static CorvaneAccountValidationFailure membershipPlanNameEmpty();

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }
  // The credit the failure concerns; nothing for the profile and membership cases.
  std::optional<CorvaneCreditKind> creditKind() const;

  // The case name, e.g. "creditUsageInvalid".
  std::string_view code() const;
  // "creditUsageInvalid(Wayfern.CorvaneCreditKind.basic)", "userIDEmpty".
  std::string plainText() const;
  // "Wayfern.CorvaneAccountValidationFailure." followed by the plain form.
  std::string qualifiedText() const;

  friend bool operator==(const CorvaneAccountValidationFailure&, const CorvaneAccountValidationFailure&) = default;

 private:
  CorvaneAccountValidationFailure(Case kind, Payload payload) : kind_(kind), payload_(payload) {}
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
