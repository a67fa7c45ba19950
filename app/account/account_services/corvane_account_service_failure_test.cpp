#include "app/account/account_services/corvane_account_service_failure.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/account/account_client/corvane_sign_in_diagnostics.hpp"

namespace wayfern {
namespace {

using Failure = CorvaneAccountServiceFailure;
using Category = CorvaneBusinessErrorCategory;

CorvaneClientFailure apiRejected(std::int64_t code) {
  return CorvaneClientFailure::apiRejected(CorvaneResource::user, {code, "the server's own words"});
}

CorvaneCredentialFailure refreshRejected(std::int64_t code) {
  return CorvaneCredentialFailure::refreshFailed(
      CorvaneClientFailure::apiRejected(CorvaneResource::refresh, {code, "the server's own words"}));
}

struct RejectionCase {
  const char* name;
  Failure failure;
  std::optional<CorvaneKnownBusinessError> expected;
};

TEST(CorvaneAccountServiceFailure, FindsBusinessRejectionsOnlyInClientAndAuthenticationFailures) {
  const CorvaneKnownBusinessError tokenExpired{1002, "Token Expires 令牌已过期", Category::credentialInvalid};
  const CorvaneKnownBusinessError tooManyRequests{429, "Too many request. Please try later 请求过多，请稍后再试",
                                                  Category::usageLimited};
  const RejectionCase cases[] = {
      {"client api rejection", Failure::client(apiRejected(1002)), tokenExpired},
      {"client http rejection with evidence",
       Failure::client(CorvaneClientFailure::rejected(CorvaneResource::usage, 429, CorvaneAPIErrorEvidence{429, "x"})),
       tooManyRequests},
      {"client rejected without evidence",
       Failure::client(CorvaneClientFailure::rejected(CorvaneResource::user, 401, std::nullopt)), std::nullopt},
      {"client code missing from the table", Failure::client(apiRejected(31'337)), std::nullopt},
      {"client response too large",
       Failure::client(CorvaneClientFailure::responseTooLarge(CorvaneResource::membership, 1'048'576)), std::nullopt},
      {"authentication diagnosed around a client api rejection",
       Failure::authentication(CorvaneAuthenticationFailure::diagnosed(
           CorvaneAuthenticationFailure::client(apiRejected(1002)), CorvaneSignInDiagnostics{})),
       tokenExpired},
      {"authentication without a client failure",
       Failure::authentication(CorvaneAuthenticationFailure::callbackTimedOut()), std::nullopt},
      {"credential refresh failed with an api rejection", Failure::credential(refreshRejected(1002)), std::nullopt},
      {"access token whose credential refresh was rejected",
       Failure::accessToken(CorvaneAccessTokenFailure::credential(refreshRejected(1002))), std::nullopt},
      {"access token not accepted",
       Failure::accessToken(CorvaneAccessTokenFailure::authenticationNotAccepted(
           {CorvaneCredentialInvalidationReason::tokenExpired, {1002, "Token Expires"}})),
       std::nullopt},
      {"operation in progress", Failure::operationInProgress(CorvaneAccountOperation::refreshing), std::nullopt},
      {"sign-out", Failure::signOut(CorvaneSignOutFailure::credentialDelete(CorvaneCredentialFailure::unavailable())),
       std::nullopt},
      {"account invalid", Failure::accountInvalid(CorvaneAccountValidationFailure::membershipPlanNameEmpty()),
       std::nullopt},
      {"account details unavailable", Failure::accountDetailsUnavailable(), std::nullopt},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(testCase.failure.businessRejection(), testCase.expected) << testCase.name;
  }
}

struct EqualityCase {
  const char* name;
  Failure left;
  Failure right;
  bool equal;
};

TEST(CorvaneAccountServiceFailure, ComparesCaseAndPayloadRecursively) {
  const auto diagnosedTimeout = [](std::int64_t omitted) {
    CorvaneSignInDiagnostics diagnostics;
    diagnostics.omittedRejections = omitted;
    return Failure::authentication(
        CorvaneAuthenticationFailure::diagnosed(CorvaneAuthenticationFailure::callbackTimedOut(), diagnostics));
  };
  const EqualityCase cases[] = {
      {"same running operation", Failure::operationInProgress(CorvaneAccountOperation::signingIn),
       Failure::operationInProgress(CorvaneAccountOperation::signingIn), true},
      {"other running operation", Failure::operationInProgress(CorvaneAccountOperation::signingIn),
       Failure::operationInProgress(CorvaneAccountOperation::signingOut), false},
      {"separately built diagnosed failures", diagnosedTimeout(3), diagnosedTimeout(3), true},
      {"diagnostics differ deep inside", diagnosedTimeout(3), diagnosedTimeout(4), false},
      {"client against the same client failure inside authentication", Failure::client(apiRejected(1001)),
       Failure::authentication(CorvaneAuthenticationFailure::client(apiRejected(1001))), false},
      {"credential against the same credential failure inside the access token",
       Failure::credential(CorvaneCredentialFailure::unavailable()),
       Failure::accessToken(CorvaneAccessTokenFailure::credential(CorvaneCredentialFailure::unavailable())), false},
      {"credential against the same credential failure inside a sign-out",
       Failure::credential(CorvaneCredentialFailure::keychainWriteFailed(-25299)),
       Failure::signOut(CorvaneSignOutFailure::credentialDelete(CorvaneCredentialFailure::keychainWriteFailed(-25299))),
       false},
      {"other keychain status inside a sign-out",
       Failure::signOut(CorvaneSignOutFailure::credentialDelete(CorvaneCredentialFailure::keychainWriteFailed(-1))),
       Failure::signOut(CorvaneSignOutFailure::credentialDelete(CorvaneCredentialFailure::keychainWriteFailed(-2))),
       false},
      {"other evidence message", Failure::client(CorvaneClientFailure::apiRejected(CorvaneResource::user, {7, "a"})),
       Failure::client(CorvaneClientFailure::apiRejected(CorvaneResource::user, {7, "b"})), false},
      {"details unavailable", Failure::accountDetailsUnavailable(), Failure::accountDetailsUnavailable(), true},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(testCase.left == testCase.right, testCase.equal) << testCase.name;
  }
}

}  // namespace
}  // namespace wayfern
