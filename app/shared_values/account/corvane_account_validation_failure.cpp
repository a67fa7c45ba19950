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

FOUNDATION_DEFINE_FAILURE_CASES(CorvaneAccountValidationFailure, CORVANE_ACCOUNT_VALIDATION_FAILURE_CASES);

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
