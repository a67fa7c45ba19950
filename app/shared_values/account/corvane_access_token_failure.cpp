#include "app/shared_values/account/corvane_access_token_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(CorvaneAccessTokenFailure, Payload);

CorvaneAccessTokenFailure CorvaneAccessTokenFailure::credential(CorvaneCredentialFailure failure) {
  return {Case::credential, std::move(failure)};
}
CorvaneAccessTokenFailure CorvaneAccessTokenFailure::authenticationNotAccepted(
    CorvaneCredentialInvalidation invalidation) {
  return {Case::authenticationNotAccepted, std::move(invalidation)};
}

std::string_view CorvaneAccessTokenFailure::code() const {
  return foundation::caseName(kind_);
}

}  // namespace wayfern
