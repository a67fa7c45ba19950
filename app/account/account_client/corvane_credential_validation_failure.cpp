#include "app/account/account_client/corvane_credential_validation_failure.hpp"

#include <cstdlib>

#include "foundation/text/failure_text.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kTypeName = "CorvaneCredentialValidationFailure";
constexpr std::string_view kFieldTypeName = "CorvaneCredentialTokenField";

}  // namespace

std::string_view rawValue(CorvaneCredentialTokenField field) {
  switch (field) {
    case CorvaneCredentialTokenField::accessToken: return "accessToken";
    case CorvaneCredentialTokenField::refreshToken: return "refreshToken";
  }
  std::abort();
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
  switch (kind_) {
    case Case::tokenLengthInvalid: return "tokenLengthInvalid";
    case Case::tokenCharactersInvalid: return "tokenCharactersInvalid";
    case Case::expirationInvalid: return "expirationInvalid";
    case Case::refreshFieldsIncomplete: return "refreshFieldsIncomplete";
  }
  std::abort();
}

std::string CorvaneCredentialValidationFailure::plainText() const {
  foundation::FailureText text(code());
  if (field_) text.raw("", foundation::qualifiedText(kFieldTypeName, rawValue(*field_)));
  return text.plain();
}

std::string CorvaneCredentialValidationFailure::qualifiedText() const {
  return foundation::qualifiedText(kTypeName, plainText());
}

}  // namespace wayfern
