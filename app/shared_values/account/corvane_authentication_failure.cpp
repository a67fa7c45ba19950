#include "app/shared_values/account/corvane_authentication_failure.hpp"

#include "app/shared_values/account/corvane_sign_in_diagnostics.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(CorvaneAuthenticationFailure, CORVANE_AUTHENTICATION_FAILURE_CASES);

bool operator==(const CorvaneAuthenticationFailure::Diagnosed& left,
                const CorvaneAuthenticationFailure::Diagnosed& right) {
  return left.failure() == right.failure() && left.diagnostics() == right.diagnostics();
}

CorvaneAuthenticationFailure CorvaneAuthenticationFailure::diagnosed(CorvaneAuthenticationFailure failure,
                                                                     CorvaneSignInDiagnostics diagnostics) {
  return {Case::diagnosed,
          Diagnosed{std::make_shared<const CorvaneAuthenticationFailure>(std::move(failure)),
                    std::make_shared<const CorvaneSignInDiagnostics>(std::move(diagnostics))}};
}

std::optional<CorvaneKnownBusinessError> CorvaneAuthenticationFailure::businessRejection() const {
  const CorvaneAuthenticationFailure* failure = this;
  while (const auto* box = std::get_if<Diagnosed>(&failure->payload_)) failure = &box->failure();
  if (const auto* clientFailure = std::get_if<CorvaneClientFailure>(&failure->payload_)) {
    return clientFailure->businessRejection();
  }
  return std::nullopt;
}

}  // namespace wayfern
