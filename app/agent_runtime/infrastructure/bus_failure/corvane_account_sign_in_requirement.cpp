#include "app/agent_runtime/infrastructure/bus_failure/corvane_account_sign_in_requirement.hpp"

namespace wayfern {

namespace {

bool invalidatesCredential(const CorvaneClientFailure& failure) {
  const auto evidence = failure.evidence();
  return evidence && corvaneCredentialInvalidationReasonFromBusinessCode(evidence->code).has_value();
}

bool accessTokenRequiresSignIn(const CorvaneAccessTokenFailure& failure) {
  if (failure.kind() == CorvaneAccessTokenFailure::Case::authenticationNotAccepted) return true;
  const auto& credential = std::get<CorvaneCredentialFailure>(failure.payload());
  switch (credential.kind()) {
    case CorvaneCredentialFailure::Case::unavailable:
    case CorvaneCredentialFailure::Case::refreshRequiredButUnavailable: return true;
    case CorvaneCredentialFailure::Case::refreshFailed:
      return invalidatesCredential(std::get<CorvaneClientFailure>(credential.payload()));
    default: return false;
  }
}

}  // namespace

bool requiresCorvaneSignIn(const CorvaneAccountServiceFailure& failure) {
  switch (failure.kind()) {
    case CorvaneAccountServiceFailure::Case::accessToken:
      return accessTokenRequiresSignIn(std::get<CorvaneAccessTokenFailure>(failure.payload()));
    case CorvaneAccountServiceFailure::Case::client:
      return invalidatesCredential(std::get<CorvaneClientFailure>(failure.payload()));
    case CorvaneAccountServiceFailure::Case::credential:
      return std::get<CorvaneCredentialFailure>(failure.payload()).kind() == CorvaneCredentialFailure::Case::unavailable;
    default: return false;
  }
}

}  // namespace wayfern
