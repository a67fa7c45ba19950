#include "app/shared_values/account/corvane_credential_validation_failure.hpp"

#include "foundation/text/failure_text.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kCredentialValidationTypeName = "CorvaneCredentialValidationFailure";
constexpr std::string_view kFieldTypeName = "CorvaneCredentialTokenField";

}  // namespace

std::string_view rawValue(CorvaneCredentialTokenField field) {
  return foundation::caseName(field);
}

CorvaneCredentialValidationFailure CorvaneCredentialValidationFailure::tokenLengthInvalid(
    CorvaneCredentialTokenField field) {
  return {Case::tokenLengthInvalid, field};
}
CorvaneCredentialValidationFailure CorvaneCredentialValidationFailure::tokenCharactersInvalid(
    CorvaneCredentialTokenField field) {
  return {Case::tokenCharactersInvalid, field};
}
CorvaneCredentialValidationFailure CorvaneCredentialValidationFailure::expirationInvalid(
    CorvaneCredentialTokenField field) {
  return {Case::expirationInvalid, field};
}
CorvaneCredentialValidationFailure CorvaneCredentialValidationFailure::refreshFieldsIncomplete() {
  return {Case::refreshFieldsIncomplete, std::nullopt};
}

std::string_view CorvaneCredentialValidationFailure::code() const {
  return foundation::caseName(kind_);
}

std::string CorvaneCredentialValidationFailure::plainText() const {
  foundation::FailureText text(code());
  if (field_) text.raw("", foundation::qualifiedText(kFieldTypeName, rawValue(*field_)));
  return text.plain();
}

std::string CorvaneCredentialValidationFailure::qualifiedText() const {
  return foundation::qualifiedText(kCredentialValidationTypeName, plainText());
}

}  // namespace wayfern
