#include "app/shared_values/account/corvane_credential_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(CorvaneCredentialFailure, CORVANE_CREDENTIAL_FAILURE_CASES);

CorvaneCredentialFailure CorvaneCredentialFailure::keychainReadFailed(std::int32_t status,
                                                                      std::optional<platform::KeychainObstacle> obstacle) {
  return {Case::keychainReadFailed, KeychainStatus{status, std::move(obstacle)}};
}
CorvaneCredentialFailure CorvaneCredentialFailure::keychainWriteFailed(std::int32_t status,
                                                                       std::optional<platform::KeychainObstacle> obstacle) {
  return {Case::keychainWriteFailed, KeychainStatus{status, std::move(obstacle)}};
}

}  // namespace wayfern
