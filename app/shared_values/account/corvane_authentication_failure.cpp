#include "app/shared_values/account/corvane_authentication_failure.hpp"

#include "app/shared_values/account/corvane_sign_in_diagnostics.hpp"

namespace wayfern {

FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(CorvaneAuthenticationFailure, Payload);

CorvaneAuthenticationFailure::CorvaneAuthenticationFailure(Case kind, Payload payload)
    : kind_(kind), payload_(std::move(payload)) {}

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
CorvaneAuthenticationFailure CorvaneAuthenticationFailure::randomnessFailed(std::int32_t status) {
  return {Case::randomnessFailed, RandomnessStatus{status}};
}
CorvaneAuthenticationFailure CorvaneAuthenticationFailure::callbackSocketCreationFailed(std::int32_t code) {
  return {Case::callbackSocketCreationFailed, SystemError{code}};
}
CorvaneAuthenticationFailure CorvaneAuthenticationFailure::callbackSocketConfigurationFailed(std::int32_t code) {
  return {Case::callbackSocketConfigurationFailed, SystemError{code}};
}
CorvaneAuthenticationFailure CorvaneAuthenticationFailure::callbackSocketBindFailed(std::int32_t code) {
  return {Case::callbackSocketBindFailed, SystemError{code}};
}
CorvaneAuthenticationFailure CorvaneAuthenticationFailure::callbackSocketNameFailed(std::int32_t code) {
  return {Case::callbackSocketNameFailed, SystemError{code}};
}
CorvaneAuthenticationFailure CorvaneAuthenticationFailure::callbackSocketListenFailed(std::int32_t code) {
  return {Case::callbackSocketListenFailed, SystemError{code}};
}
CorvaneAuthenticationFailure CorvaneAuthenticationFailure::callbackAcceptFailed(std::int32_t code) {
  return {Case::callbackAcceptFailed, SystemError{code}};
}
CorvaneAuthenticationFailure CorvaneAuthenticationFailure::callbackReadFailed(std::int32_t code) {
  return {Case::callbackReadFailed, SystemError{code}};
}
CorvaneAuthenticationFailure CorvaneAuthenticationFailure::callbackWriteFailed(std::int32_t code) {
  return {Case::callbackWriteFailed, SystemError{code}};
}
CorvaneAuthenticationFailure CorvaneAuthenticationFailure::callbackRequestTooLarge(std::int64_t limit) {
  return {Case::callbackRequestTooLarge, Limit{limit}};
}
CorvaneAuthenticationFailure CorvaneAuthenticationFailure::callbackRequestRejectionLimitExceeded(std::int64_t limit) {
  return {Case::callbackRequestRejectionLimitExceeded, Limit{limit}};
}
CorvaneAuthenticationFailure CorvaneAuthenticationFailure::client(CorvaneClientFailure failure) {
  return {Case::client, std::move(failure)};
}
CorvaneAuthenticationFailure CorvaneAuthenticationFailure::credentialSave(CorvaneCredentialFailure failure) {
  return {Case::credentialSave, std::move(failure)};
}
CorvaneAuthenticationFailure CorvaneAuthenticationFailure::deviceIdentifier(CorvaneDeviceIdentifierFailure failure) {
  return {Case::deviceIdentifier, failure};
}
CorvaneAuthenticationFailure CorvaneAuthenticationFailure::accountInvalid(CorvaneAccountValidationFailure failure) {
  return {Case::accountInvalid, std::move(failure)};
}
CorvaneAuthenticationFailure CorvaneAuthenticationFailure::signInAlreadyInProgress() {
  return {Case::signInAlreadyInProgress, std::monostate{}};
}
CorvaneAuthenticationFailure CorvaneAuthenticationFailure::callbackTimedOut() {
  return {Case::callbackTimedOut, std::monostate{}};
}
CorvaneAuthenticationFailure CorvaneAuthenticationFailure::callbackCancelled() {
  return {Case::callbackCancelled, std::monostate{}};
}
CorvaneAuthenticationFailure CorvaneAuthenticationFailure::callbackPeerInvalid() {
  return {Case::callbackPeerInvalid, std::monostate{}};
}
CorvaneAuthenticationFailure CorvaneAuthenticationFailure::callbackRequestInvalid() {
  return {Case::callbackRequestInvalid, std::monostate{}};
}
CorvaneAuthenticationFailure CorvaneAuthenticationFailure::callbackOriginInvalid() {
  return {Case::callbackOriginInvalid, std::monostate{}};
}
CorvaneAuthenticationFailure CorvaneAuthenticationFailure::callbackNonceMismatch() {
  return {Case::callbackNonceMismatch, std::monostate{}};
}
CorvaneAuthenticationFailure CorvaneAuthenticationFailure::callbackTokenInvalid() {
  return {Case::callbackTokenInvalid, std::monostate{}};
}
CorvaneAuthenticationFailure CorvaneAuthenticationFailure::browserURLInvalid() {
  return {Case::browserURLInvalid, std::monostate{}};
}
CorvaneAuthenticationFailure CorvaneAuthenticationFailure::browserOpenFailed() {
  return {Case::browserOpenFailed, std::monostate{}};
}

std::string_view CorvaneAuthenticationFailure::code() const {
  return foundation::caseName(kind_);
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
