#include "app/shared_values/account/corvane_account_service_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(CorvaneAccountServiceFailure, Payload);

CorvaneAccountServiceFailure::CorvaneAccountServiceFailure(Case kind, Payload payload)
    : kind_(kind), payload_(std::move(payload)) {}

CorvaneAccountServiceFailure CorvaneAccountServiceFailure::operationInProgress(CorvaneAccountOperation running) {
  return {Case::operationInProgress, running};
}
CorvaneAccountServiceFailure CorvaneAccountServiceFailure::accessToken(CorvaneAccessTokenFailure failure) {
  return {Case::accessToken, std::move(failure)};
}
CorvaneAccountServiceFailure CorvaneAccountServiceFailure::credential(CorvaneCredentialFailure failure) {
  return {Case::credential, std::move(failure)};
}
CorvaneAccountServiceFailure CorvaneAccountServiceFailure::client(CorvaneClientFailure failure) {
  return {Case::client, std::move(failure)};
}
CorvaneAccountServiceFailure CorvaneAccountServiceFailure::authentication(CorvaneAuthenticationFailure failure) {
  return {Case::authentication, std::move(failure)};
}
CorvaneAccountServiceFailure CorvaneAccountServiceFailure::signOut(CorvaneSignOutFailure failure) {
  return {Case::signOut, std::move(failure)};
}
CorvaneAccountServiceFailure CorvaneAccountServiceFailure::accountInvalid(CorvaneAccountValidationFailure failure) {
  return {Case::accountInvalid, std::move(failure)};
}
CorvaneAccountServiceFailure CorvaneAccountServiceFailure::accountDetailsUnavailable() {
  return {Case::accountDetailsUnavailable, std::monostate{}};
}

std::string_view CorvaneAccountServiceFailure::code() const {
  return foundation::caseName(kind_);
}

std::optional<CorvaneKnownBusinessError> CorvaneAccountServiceFailure::businessRejection() const {
  if (const auto* failure = std::get_if<CorvaneClientFailure>(&payload_)) return failure->businessRejection();
  if (const auto* failure = std::get_if<CorvaneAuthenticationFailure>(&payload_)) return failure->businessRejection();
  return std::nullopt;
}

}  // namespace wayfern
