#include "app/shared_values/account/corvane_account_service_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(CorvaneAccountServiceFailure, CORVANE_ACCOUNT_SERVICE_FAILURE_CASES);

std::string_view CorvaneAccountServiceFailure::code() const {
  return foundation::caseName(kind_);
}

std::optional<CorvaneKnownBusinessError> CorvaneAccountServiceFailure::businessRejection() const {
  if (const auto* failure = std::get_if<CorvaneClientFailure>(&payload_)) return failure->businessRejection();
  if (const auto* failure = std::get_if<CorvaneAuthenticationFailure>(&payload_)) return failure->businessRejection();
  return std::nullopt;
}

}  // namespace wayfern
