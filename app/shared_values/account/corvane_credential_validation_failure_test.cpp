#include "app/shared_values/account/corvane_credential_validation_failure.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using CredentialValidationFailure = CorvaneCredentialValidationFailure;
using Field = CorvaneCredentialTokenField;

TEST(CorvaneCredentialValidationFailure, TextFormsNameTheCaseAndTheToken) {
  const std::pair<CredentialValidationFailure, std::string_view> cases[] = {
      {CredentialValidationFailure::tokenLengthInvalid(Field::accessToken),
       "tokenLengthInvalid(Wayfern.CorvaneCredentialTokenField.accessToken)"},
      {CredentialValidationFailure::expirationInvalid(Field::refreshToken),
       "expirationInvalid(Wayfern.CorvaneCredentialTokenField.refreshToken)"},
      {CredentialValidationFailure::refreshFieldsIncomplete(), "refreshFieldsIncomplete"},
  };
  for (const auto& [failure, text] : cases) {
    EXPECT_EQ(failure.plainText(), text);
    EXPECT_EQ(failure.qualifiedText(), "Wayfern.CorvaneCredentialValidationFailure." + std::string(text));
  }
  EXPECT_NE(CredentialValidationFailure::tokenCharactersInvalid(Field::accessToken),
            CredentialValidationFailure::tokenCharactersInvalid(Field::refreshToken));
}

}  // namespace
}  // namespace wayfern
