#include "app/shared_values/account/corvane_account_service_failure.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/shared_values/account/corvane_sign_in_diagnostics.hpp"

namespace wayfern {
namespace {

using AccountServiceFailure = CorvaneAccountServiceFailure;
using ErrorCategory = CorvaneBusinessErrorCategory;

CorvaneClientFailure clientApiRejected(std::int64_t code) {
  return CorvaneClientFailure::apiRejected(CorvaneResource::user, {code, "the server's own words"});
}

CorvaneCredentialFailure refreshRejected(std::int64_t code) {
  return CorvaneCredentialFailure::refreshFailed(
      CorvaneClientFailure::apiRejected(CorvaneResource::refresh, {code, "the server's own words"}));
}

struct RejectionCase {
  const char* name;
  AccountServiceFailure failure;
  std::optional<CorvaneKnownBusinessError> expected;
};

TEST(CorvaneAccountServiceFailure, FindsBusinessRejectionsOnlyInClientAndAuthenticationFailures) {
  const CorvaneKnownBusinessError tokenExpired{1002, "Token Expires 令牌已过期", ErrorCategory::credentialInvalid};
  const CorvaneKnownBusinessError tooManyRequests{429, "Too many request. Please try later 请求过多，请稍后再试",
                                                  ErrorCategory::usageLimited};
  const RejectionCase cases[] = {
      {"client api rejection", AccountServiceFailure::client(clientApiRejected(1002)), tokenExpired},
      {"client http rejection with evidence",
       AccountServiceFailure::client(
           CorvaneClientFailure::rejected(CorvaneResource::usage, 429, CorvaneAPIErrorEvidence{429, "x"})),
       tooManyRequests},
      {"client rejected without evidence",
       AccountServiceFailure::client(CorvaneClientFailure::rejected(CorvaneResource::user, 401, std::nullopt)),
       std::nullopt},
      {"client code missing from the table", AccountServiceFailure::client(clientApiRejected(31'337)), std::nullopt},
      {"client response too large",
       AccountServiceFailure::client(CorvaneClientFailure::responseTooLarge(CorvaneResource::membership, 1'048'576)),
       std::nullopt},
      {"authentication diagnosed around a client api rejection",
       AccountServiceFailure::authentication(CorvaneAuthenticationFailure::diagnosed(
           CorvaneAuthenticationFailure::client(clientApiRejected(1002)), CorvaneSignInDiagnostics{})),
       tokenExpired},
      {"authentication without a client failure",
       AccountServiceFailure::authentication(CorvaneAuthenticationFailure::callbackTimedOut()), std::nullopt},
      {"credential refresh failed with an api rejection", AccountServiceFailure::credential(refreshRejected(1002)),
       std::nullopt},
      {"access token whose credential refresh was rejected",
       AccountServiceFailure::accessToken(CorvaneAccessTokenFailure::credential(refreshRejected(1002))), std::nullopt},
      {"access token not accepted",
       AccountServiceFailure::accessToken(CorvaneAccessTokenFailure::authenticationNotAccepted(
           {CorvaneCredentialInvalidationReason::tokenExpired, {1002, "Token Expires"}})),
       std::nullopt},
      {"operation in progress", AccountServiceFailure::operationInProgress(CorvaneAccountOperation::refreshing),
       std::nullopt},
      {"sign-out",
       AccountServiceFailure::signOut(CorvaneSignOutFailure::credentialDelete(CorvaneCredentialFailure::unavailable())),
       std::nullopt},
      {"account invalid",
       AccountServiceFailure::accountInvalid(CorvaneAccountValidationFailure::membershipPlanNameEmpty()), std::nullopt},
      {"account details unavailable", AccountServiceFailure::accountDetailsUnavailable(), std::nullopt},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(testCase.failure.businessRejection(), testCase.expected) << testCase.name;
  }
}

struct ServiceEqualityCase {
  const char* name;
  AccountServiceFailure left;
  AccountServiceFailure right;
  bool equal;
};

TEST(CorvaneAccountServiceFailure, ComparesCaseAndPayloadRecursively) {
  const auto diagnosedTimeout = [](std::int64_t omitted) {
    CorvaneSignInDiagnostics diagnostics;
    diagnostics.omittedRejections = omitted;
    return AccountServiceFailure::authentication(
        CorvaneAuthenticationFailure::diagnosed(CorvaneAuthenticationFailure::callbackTimedOut(), diagnostics));
  };
  const ServiceEqualityCase cases[] = {
      {"same running operation", AccountServiceFailure::operationInProgress(CorvaneAccountOperation::signingIn),
       AccountServiceFailure::operationInProgress(CorvaneAccountOperation::signingIn), true},
      {"other running operation", AccountServiceFailure::operationInProgress(CorvaneAccountOperation::signingIn),
       AccountServiceFailure::operationInProgress(CorvaneAccountOperation::signingOut), false},
      {"separately built diagnosed failures", diagnosedTimeout(3), diagnosedTimeout(3), true},
      {"diagnostics differ deep inside", diagnosedTimeout(3), diagnosedTimeout(4), false},
      {"client against the same client failure inside authentication",
       AccountServiceFailure::client(clientApiRejected(1001)),
       AccountServiceFailure::authentication(CorvaneAuthenticationFailure::client(clientApiRejected(1001))), false},
      {"credential against the same credential failure inside the access token",
       AccountServiceFailure::credential(CorvaneCredentialFailure::unavailable()),
       AccountServiceFailure::accessToken(
           CorvaneAccessTokenFailure::credential(CorvaneCredentialFailure::unavailable())),
       false},
      {"credential against the same credential failure inside a sign-out",
       AccountServiceFailure::credential(CorvaneCredentialFailure::keychainWriteFailed(-25299)),
       AccountServiceFailure::signOut(
           CorvaneSignOutFailure::credentialDelete(CorvaneCredentialFailure::keychainWriteFailed(-25299))),
       false},
      {"other keychain status inside a sign-out",
       AccountServiceFailure::signOut(
           CorvaneSignOutFailure::credentialDelete(CorvaneCredentialFailure::keychainWriteFailed(-1))),
       AccountServiceFailure::signOut(
           CorvaneSignOutFailure::credentialDelete(CorvaneCredentialFailure::keychainWriteFailed(-2))),
       false},
      {"other evidence message",
       AccountServiceFailure::client(CorvaneClientFailure::apiRejected(CorvaneResource::user, {7, "a"})),
       AccountServiceFailure::client(CorvaneClientFailure::apiRejected(CorvaneResource::user, {7, "b"})), false},
      {"details unavailable", AccountServiceFailure::accountDetailsUnavailable(),
       AccountServiceFailure::accountDetailsUnavailable(), true},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(testCase.left == testCase.right, testCase.equal) << testCase.name;
  }
}

}  // namespace
}  // namespace wayfern
