#include "app/shared_values/account/corvane_credential_invalidation_report.hpp"

namespace wayfern {

CorvaneCredentialInvalidationReport CorvaneCredentialInvalidationReport::credentialInvalidated(
    CorvaneCredentialEpoch newEpoch) {
  return {Case::credentialInvalidated, newEpoch};
}
CorvaneCredentialInvalidationReport CorvaneCredentialInvalidationReport::invalidationFailed(
    CorvaneCredentialFailure failure) {
  return {Case::invalidationFailed, std::move(failure)};
}
CorvaneCredentialInvalidationReport CorvaneCredentialInvalidationReport::ignoredStaleEpoch() {
  return {Case::ignoredStaleEpoch, std::monostate{}};
}
CorvaneCredentialInvalidationReport CorvaneCredentialInvalidationReport::ignoredAlreadyRejected() {
  return {Case::ignoredAlreadyRejected, std::monostate{}};
}
CorvaneCredentialInvalidationReport CorvaneCredentialInvalidationReport::ignoredIndependentCredential() {
  return {Case::ignoredIndependentCredential, std::monostate{}};
}

std::string_view CorvaneCredentialInvalidationReport::code() const {
  return foundation::caseName(kind_);
}

}  // namespace wayfern
