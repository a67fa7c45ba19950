#include "app/shared_values/account/corvane_credential_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(CorvaneCredentialFailure, Payload);

CorvaneCredentialFailure CorvaneCredentialFailure::invalid(CorvaneCredentialValidationFailure failure) {
  return {Case::invalid, failure};
}
CorvaneCredentialFailure CorvaneCredentialFailure::keychainReadFailed(std::int32_t status,
                                                                      std::optional<platform::KeychainObstacle> obstacle) {
  return {Case::keychainReadFailed, KeychainStatus{status, std::move(obstacle)}};
}
CorvaneCredentialFailure CorvaneCredentialFailure::keychainWriteFailed(std::int32_t status,
                                                                       std::optional<platform::KeychainObstacle> obstacle) {
  return {Case::keychainWriteFailed, KeychainStatus{status, std::move(obstacle)}};
}
CorvaneCredentialFailure CorvaneCredentialFailure::refreshFailed(CorvaneClientFailure failure) {
  return {Case::refreshFailed, std::move(failure)};
}
CorvaneCredentialFailure CorvaneCredentialFailure::unavailable() { return {Case::unavailable, std::monostate{}}; }
CorvaneCredentialFailure CorvaneCredentialFailure::keychainValueInvalid() {
  return {Case::keychainValueInvalid, std::monostate{}};
}
CorvaneCredentialFailure CorvaneCredentialFailure::refreshRequiredButUnavailable() {
  return {Case::refreshRequiredButUnavailable, std::monostate{}};
}
CorvaneCredentialFailure CorvaneCredentialFailure::runtimeEpochExhausted() {
  return {Case::runtimeEpochExhausted, std::monostate{}};
}

std::string_view CorvaneCredentialFailure::code() const {
  return foundation::caseName(kind_);
}

}  // namespace wayfern
