#include "app/shared_values/account/corvane_account_validation_failure.hpp"

#include "foundation/text/failure_text.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kAccountValidationTypeName = "CorvaneAccountValidationFailure";
constexpr std::string_view kCreditKindTypeName = "CorvaneCreditKind";

}  // namespace

std::string_view rawValue(CorvaneCreditKind kind) { return foundation::caseName(kind); }

std::optional<CorvaneCreditKind> corvaneCreditKindFromRawValue(std::string_view text) {
  return foundation::caseFromName<CorvaneCreditKind>(text);
}

CorvaneAccountValidationFailure CorvaneAccountValidationFailure::creditPeriodInvalid(CorvaneCreditKind kind) {
  return {Case::creditPeriodInvalid, kind};
}
CorvaneAccountValidationFailure CorvaneAccountValidationFailure::creditResetTimeInvalid(CorvaneCreditKind kind) {
  return {Case::creditResetTimeInvalid, kind};
}
CorvaneAccountValidationFailure CorvaneAccountValidationFailure::creditCountInvalid(CorvaneCreditKind kind) {
  return {Case::creditCountInvalid, kind};
}
CorvaneAccountValidationFailure CorvaneAccountValidationFailure::creditUsageInvalid(CorvaneCreditKind kind) {
  return {Case::creditUsageInvalid, kind};
}
CorvaneAccountValidationFailure CorvaneAccountValidationFailure::userIDEmpty() {
  return {Case::userIDEmpty, std::monostate{}};
}
CorvaneAccountValidationFailure CorvaneAccountValidationFailure::avatarURLInvalid() {
  return {Case::avatarURLInvalid, std::monostate{}};
}
CorvaneAccountValidationFailure CorvaneAccountValidationFailure::membershipCreationTimeInvalid() {
  return {Case::membershipCreationTimeInvalid, std::monostate{}};
}
CorvaneAccountValidationFailure CorvaneAccountValidationFailure::membershipBillingTimeInvalid() {
  return {Case::membershipBillingTimeInvalid, std::monostate{}};
}
CorvaneAccountValidationFailure CorvaneAccountValidationFailure::membershipPlanNameEmpty() {
  return {Case::membershipPlanNameEmpty, std::monostate{}};
}

std::optional<CorvaneCreditKind> CorvaneAccountValidationFailure::creditKind() const {
  if (const auto* kind = std::get_if<CorvaneCreditKind>(&payload_)) return *kind;
  return std::nullopt;
}

std::string_view CorvaneAccountValidationFailure::code() const {
  return foundation::caseName(kind_);
}

std::string CorvaneAccountValidationFailure::plainText() const {
  foundation::FailureText text(code());
  if (const auto kind = creditKind()) text.raw("", foundation::qualifiedText(kCreditKindTypeName, rawValue(*kind)));
  return text.plain();
}

std::string CorvaneAccountValidationFailure::qualifiedText() const {
  return foundation::qualifiedText(kAccountValidationTypeName, plainText());
}

}  // namespace wayfern
