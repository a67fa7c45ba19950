#include "app/agent_runtime/infrastructure/bus_failure/corvane_account_sign_in_requirement.hpp"

#include <gtest/gtest.h>

#include "app/agent_runtime/infrastructure/bus_failure/agent_runtime_bus_failure.hpp"

namespace wayfern {
namespace {

using Account = CorvaneAccountServiceFailure;
using Credential = CorvaneCredentialFailure;
using Client = CorvaneClientFailure;

Client rejectedWith(std::int64_t businessCode) {
  return Client::rejected(CorvaneResource::user, 401, CorvaneAPIErrorEvidence{businessCode, "refused"});
}
Client apiRejectedWith(std::int64_t businessCode) {
  return Client::apiRejected(CorvaneResource::refresh, CorvaneAPIErrorEvidence{businessCode, "refused"});
}
Account accessToken(Credential credential) {
  return Account::accessToken(CorvaneAccessTokenFailure::credential(std::move(credential)));
}

TEST(CorvaneAccountSignInRequirement, OnlyALostOrInvalidatedCredentialAsksForSignIn) {
  const auto invalidation =
      CorvaneCredentialInvalidation::fromEvidence(CorvaneAPIErrorEvidence{1012, "kicked out"}).value();
  const struct {
    const char* name;
    Account failure;
    bool signInRequired;
  } cases[] = {
      {"token no longer accepted", Account::accessToken(CorvaneAccessTokenFailure::authenticationNotAccepted(invalidation)),
       true},
      {"token without credential", accessToken(Credential::unavailable()), true},
      {"token needing an impossible refresh", accessToken(Credential::refreshRequiredButUnavailable()), true},
      {"token refresh refused, invalid token", accessToken(Credential::refreshFailed(apiRejectedWith(1001))), true},
      {"token refresh rejected, token expired", accessToken(Credential::refreshFailed(rejectedWith(1002))), true},
      {"token refresh refused, device limit", accessToken(Credential::refreshFailed(apiRejectedWith(1013))), true},
      {"token refresh refused, sign-in needed but no credential code",
       accessToken(Credential::refreshFailed(apiRejectedWith(608))), false},
      {"token refresh rejected without evidence",
       accessToken(Credential::refreshFailed(Client::rejected(CorvaneResource::refresh, 401, std::nullopt))), false},
      {"token refresh failed in transport",
       accessToken(Credential::refreshFailed(Client::transport(CorvaneResource::refresh, -1009))), false},
      {"token keychain failure", accessToken(Credential::keychainReadFailed(-25300)), false},
      {"client refused, logged out", Account::client(apiRejectedWith(1018)), true},
      {"client rejected, login expired", Account::client(rejectedWith(1011)), true},
      {"client rejected without evidence", Account::client(Client::rejected(CorvaneResource::usage, 401, std::nullopt)),
       false},
      {"client refused, busy", Account::client(apiRejectedWith(750)), false},
      {"client refused, unknown code", Account::client(apiRejectedWith(999)), false},
      {"no credential", Account::credential(Credential::unavailable()), true},
      {"refresh impossible outside a token request", Account::credential(Credential::refreshRequiredButUnavailable()),
       false},
      {"refresh refused outside a token request", Account::credential(Credential::refreshFailed(apiRejectedWith(1001))),
       false},
      // Only a plain client failure counts; one wrapped by sign-in or sign-out does not.
      {"sign-in refused, invalid token",
       Account::authentication(CorvaneAuthenticationFailure::client(apiRejectedWith(1001))), false},
      {"sign-out could not delete", Account::signOut(CorvaneSignOutFailure::credentialDelete(Credential::unavailable())),
       false},
      {"account invalid", Account::accountInvalid(CorvaneAccountValidationFailure::userIDEmpty()), false},
      {"operation in progress", Account::operationInProgress(CorvaneAccountOperation::refreshing), false},
      {"account details unavailable", Account::accountDetailsUnavailable(), false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EXPECT_EQ(requiresCorvaneSignIn(testCase.failure), testCase.signInRequired);
    EXPECT_EQ(AgentRuntimeBusFailure::corvaneAccount(testCase.failure).diagnosticCode(),
              testCase.signInRequired ? "corvaneAuthenticationRequired" : "corvaneAccountUnavailable");
    EXPECT_FALSE(AgentRuntimeBusFailure::corvaneAccount(testCase.failure).requestMayHaveExecuted());
  }
}

}  // namespace
}  // namespace wayfern
