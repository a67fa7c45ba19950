#include "app/account/account_client/corvane_credential_validation_failure.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using Failure = CorvaneCredentialValidationFailure;
using Field = CorvaneCredentialTokenField;

TEST(CorvaneCredentialValidationFailure, TextFormsNameTheCaseAndTheToken) {
  const std::pair<Failure, std::string_view> cases[] = {
      {Failure::tokenLengthInvalid(Field::accessToken),
       "tokenLengthInvalid(Wayfern.CorvaneCredentialTokenField.accessToken)"},
      {Failure::expirationInvalid(Field::refreshToken),
       "expirationInvalid(Wayfern.CorvaneCredentialTokenField.refreshToken)"},
      {Failure::refreshFieldsIncomplete(), "refreshFieldsIncomplete"},
  };
  for (const auto& [failure, text] : cases) {
    EXPECT_EQ(failure.plainText(), text);
    EXPECT_EQ(failure.qualifiedText(), "Wayfern.CorvaneCredentialValidationFailure." + std::string(text));
  }
  EXPECT_NE(Failure::tokenCharactersInvalid(Field::accessToken), Failure::tokenCharactersInvalid(Field::refreshToken));
}

}  // namespace
}  // namespace wayfern
