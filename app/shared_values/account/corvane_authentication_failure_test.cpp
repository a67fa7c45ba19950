#include "app/shared_values/account/corvane_authentication_failure.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shared_values/account/corvane_sign_in_diagnostics.hpp"

namespace wayfern {
namespace {

using AuthenticationFailure = CorvaneAuthenticationFailure;
using ErrorCategory = CorvaneBusinessErrorCategory;

AuthenticationFailure apiRejected(std::int64_t code) {
  return AuthenticationFailure::client(
      CorvaneClientFailure::apiRejected(CorvaneResource::user, {code, "whatever the server said"}));
}

CorvaneSignInDiagnostics diagnosticsRejecting(std::vector<AuthenticationFailure> rejected) {
  CorvaneSignInDiagnostics diagnostics;
  diagnostics.callbackChannel = std::string(kSignInCallbackChannelJSONPost);
  diagnostics.rejectedCallbacks = std::move(rejected);
  return diagnostics;
}

struct AuthenticationRejectionCase {
  const char* name;
  AuthenticationFailure failure;
  std::optional<CorvaneKnownBusinessError> expected;
};

TEST(CorvaneAuthenticationFailure, FindsTheBusinessRejectionOfTheClientFailureItCarries) {
  const CorvaneKnownBusinessError invalidToken{1001, "Invalid Token 无效令牌", ErrorCategory::credentialInvalid};
  const CorvaneKnownBusinessError notFound{404, "Not Found 未找到", ErrorCategory::notFound};
  const AuthenticationRejectionCase cases[] = {
      {"api rejection answers the table's message, not the server's", apiRejected(1001), invalidToken},
      {"http rejection with evidence",
       AuthenticationFailure::client(
           CorvaneClientFailure::rejected(CorvaneResource::user, 404, CorvaneAPIErrorEvidence{404, "nope"})),
       notFound},
      {"http rejection without evidence",
       AuthenticationFailure::client(CorvaneClientFailure::rejected(CorvaneResource::user, 401, std::nullopt)),
       std::nullopt},
      {"code missing from the table", apiRejected(987'654), std::nullopt},
      {"transport failure",
       AuthenticationFailure::client(CorvaneClientFailure::transport(CorvaneResource::user, -1001)), std::nullopt},
      {"diagnosed wrapping an api rejection", AuthenticationFailure::diagnosed(apiRejected(1001), {}), invalidToken},
      {"diagnosed twice",
       AuthenticationFailure::diagnosed(AuthenticationFailure::diagnosed(apiRejected(404), {}),
                                        diagnosticsRejecting({})),
       CorvaneKnownBusinessError{404, "Not Found 未找到", ErrorCategory::notFound}},
      {"diagnosed wrapping a transport failure",
       AuthenticationFailure::diagnosed(
           AuthenticationFailure::client(CorvaneClientFailure::transport(CorvaneResource::user, 5)), {}),
       std::nullopt},
      {"rejected callbacks in the diagnostics are not searched",
       AuthenticationFailure::diagnosed(AuthenticationFailure::callbackTimedOut(),
                                        diagnosticsRejecting({apiRejected(1001)})),
       std::nullopt},
      {"credential save whose refresh was rejected",
       AuthenticationFailure::credentialSave(CorvaneCredentialFailure::refreshFailed(
           CorvaneClientFailure::apiRejected(CorvaneResource::refresh, {1001, "Invalid Token"}))),
       std::nullopt},
      {"case without a client failure", AuthenticationFailure::callbackNonceMismatch(), std::nullopt},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(testCase.failure.businessRejection(), testCase.expected) << testCase.name;
  }
}

struct EqualityCase {
  const char* name;
  AuthenticationFailure left;
  AuthenticationFailure right;
  bool equal;
};

TEST(CorvaneAuthenticationFailure, ComparesCaseAndPayloadThroughEveryBox) {
  CorvaneSignInDiagnostics omittingOne = diagnosticsRejecting({AuthenticationFailure::callbackOriginInvalid()});
  omittingOne.omittedRejections = 1;
  CorvaneSignInDiagnostics viaDeepLink = diagnosticsRejecting({AuthenticationFailure::callbackOriginInvalid()});
  viaDeepLink.callbackChannel = std::string(kSignInCallbackChannelDeepLink);
  CorvaneSignInDiagnostics withShape = diagnosticsRejecting({AuthenticationFailure::callbackOriginInvalid()});
  withShape.tokenShape = CorvaneCallbackTokenShape::of("Bearer abc", std::nullopt);
  CorvaneSignInDiagnostics withRelated = diagnosticsRejecting({AuthenticationFailure::callbackOriginInvalid()});
  withRelated.relatedFailures.push_back(AuthenticationFailure::browserOpenFailed());
  const auto timedOutWith = [](CorvaneSignInDiagnostics diagnostics) {
    return AuthenticationFailure::diagnosed(AuthenticationFailure::callbackTimedOut(), std::move(diagnostics));
  };
  const AuthenticationFailure base =
      timedOutWith(diagnosticsRejecting({AuthenticationFailure::callbackOriginInvalid()}));

  const EqualityCase cases[] = {
      {"separately built equal boxes", base,
       timedOutWith(diagnosticsRejecting({AuthenticationFailure::callbackOriginInvalid()})), true},
      {"other inner failure", base,
       AuthenticationFailure::diagnosed(AuthenticationFailure::callbackCancelled(),
                                        diagnosticsRejecting({AuthenticationFailure::callbackOriginInvalid()})),
       false},
      {"only the omitted count differs", base, timedOutWith(omittingOne), false},
      {"other channel", base, timedOutWith(viaDeepLink), false},
      {"token shape present", base, timedOutWith(withShape), false},
      {"related failure present", base, timedOutWith(withRelated), false},
      {"nested rejection differs deep down",
       timedOutWith(diagnosticsRejecting({AuthenticationFailure::diagnosed(apiRejected(1001), {})})),
       timedOutWith(diagnosticsRejecting({AuthenticationFailure::diagnosed(apiRejected(1002), {})})), false},
      {"nested rejection equal deep down",
       timedOutWith(diagnosticsRejecting({AuthenticationFailure::diagnosed(apiRejected(1001), {})})),
       timedOutWith(diagnosticsRejecting({AuthenticationFailure::diagnosed(apiRejected(1001), {})})), true},
      {"diagnosed against its bare inner failure",
       AuthenticationFailure::diagnosed(AuthenticationFailure::callbackTimedOut(), {}),
       AuthenticationFailure::callbackTimedOut(), false},
      {"same system error, other case", AuthenticationFailure::callbackReadFailed(54),
       AuthenticationFailure::callbackWriteFailed(54), false},
      {"same case, other system error", AuthenticationFailure::callbackWriteFailed(32),
       AuthenticationFailure::callbackWriteFailed(54), false},
      {"same limit, other case", AuthenticationFailure::callbackRequestTooLarge(32),
       AuthenticationFailure::callbackRequestRejectionLimitExceeded(32), false},
      {"device identifier read against write with one status",
       AuthenticationFailure::deviceIdentifier(CorvaneDeviceIdentifierFailure::keychainReadFailed(-25300)),
       AuthenticationFailure::deviceIdentifier(CorvaneDeviceIdentifierFailure::keychainWriteFailed(-25300)), false},
      {"other client failure", apiRejected(1001), apiRejected(1003), false},
      {"client failure against the same inside a credential save",
       AuthenticationFailure::client(CorvaneClientFailure::transport(CorvaneResource::user, 1)),
       AuthenticationFailure::credentialSave(
           CorvaneCredentialFailure::refreshFailed(CorvaneClientFailure::transport(CorvaneResource::user, 1))),
       false},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(testCase.left == testCase.right, testCase.equal) << testCase.name;
    EXPECT_EQ(testCase.right == testCase.left, testCase.equal) << testCase.name;
  }
}

TEST(CorvaneAuthenticationFailure, ACopyOutlivesTheFailureItWasCopiedFrom) {
  std::optional<AuthenticationFailure> original =
      AuthenticationFailure::diagnosed(apiRejected(1001), diagnosticsRejecting({apiRejected(404)}));
  const AuthenticationFailure copy = *original;
  original.reset();
  const auto& box = std::get<AuthenticationFailure::Diagnosed>(copy.payload());
  EXPECT_EQ(box.failure(), apiRejected(1001));
  EXPECT_EQ(box.diagnostics().rejectedCallbacks, std::vector<AuthenticationFailure>{apiRejected(404)});
  EXPECT_EQ(box.diagnostics().callbackChannel, "jsonPost");
}

TEST(CorvaneAuthenticationFailure, AMovedFromDiagnosedFailureStaysReadable) {
  const AuthenticationFailure expected =
      AuthenticationFailure::diagnosed(apiRejected(1001), diagnosticsRejecting({apiRejected(404)}));
  AuthenticationFailure source = expected;
  const AuthenticationFailure moved = std::move(source);
  AuthenticationFailure assignedFrom = expected;
  AuthenticationFailure assigned = AuthenticationFailure::callbackTimedOut();
  assigned = std::move(assignedFrom);
  for (const AuthenticationFailure* failure :
       std::initializer_list<const AuthenticationFailure*>{&moved, &assigned, &source, &assignedFrom}) {
    EXPECT_EQ(*failure, expected);
    ASSERT_TRUE(failure->businessRejection().has_value());
    EXPECT_EQ(failure->businessRejection()->code, 1001);
  }
}

TEST(CorvaneAuthenticationFailure, CaseNamesAreTheStableCodes) {
  const std::pair<AuthenticationFailure, const char*> cases[] = {
      {AuthenticationFailure::diagnosed(AuthenticationFailure::callbackTimedOut(), {}), "diagnosed"},
      {AuthenticationFailure::randomnessFailed(-1), "randomnessFailed"},
      {AuthenticationFailure::callbackSocketCreationFailed(24), "callbackSocketCreationFailed"},
      {AuthenticationFailure::callbackSocketConfigurationFailed(22), "callbackSocketConfigurationFailed"},
      {AuthenticationFailure::callbackSocketBindFailed(98), "callbackSocketBindFailed"},
      {AuthenticationFailure::callbackSocketNameFailed(9), "callbackSocketNameFailed"},
      {AuthenticationFailure::callbackSocketListenFailed(98), "callbackSocketListenFailed"},
      {AuthenticationFailure::callbackAcceptFailed(24), "callbackAcceptFailed"},
      {AuthenticationFailure::callbackReadFailed(104), "callbackReadFailed"},
      {AuthenticationFailure::callbackWriteFailed(32), "callbackWriteFailed"},
      {AuthenticationFailure::callbackRequestTooLarge(65'536), "callbackRequestTooLarge"},
      {AuthenticationFailure::callbackRequestRejectionLimitExceeded(32), "callbackRequestRejectionLimitExceeded"},
      {apiRejected(1001), "client"},
      {AuthenticationFailure::credentialSave(CorvaneCredentialFailure::keychainWriteFailed(-25299)), "credentialSave"},
      {AuthenticationFailure::deviceIdentifier(CorvaneDeviceIdentifierFailure::keychainValueInvalid()),
       "deviceIdentifier"},
      {AuthenticationFailure::accountInvalid(CorvaneAccountValidationFailure::userIDEmpty()), "accountInvalid"},
      {AuthenticationFailure::signInAlreadyInProgress(), "signInAlreadyInProgress"},
      {AuthenticationFailure::callbackTimedOut(), "callbackTimedOut"},
      {AuthenticationFailure::callbackCancelled(), "callbackCancelled"},
      {AuthenticationFailure::callbackPeerInvalid(), "callbackPeerInvalid"},
      {AuthenticationFailure::callbackRequestInvalid(), "callbackRequestInvalid"},
      {AuthenticationFailure::callbackOriginInvalid(), "callbackOriginInvalid"},
      {AuthenticationFailure::callbackNonceMismatch(), "callbackNonceMismatch"},
      {AuthenticationFailure::callbackTokenInvalid(), "callbackTokenInvalid"},
      {AuthenticationFailure::browserURLInvalid(), "browserURLInvalid"},
      {AuthenticationFailure::browserOpenFailed(), "browserOpenFailed"},
  };
  for (const auto& [failure, code] : cases) EXPECT_EQ(failure.code(), code);
}

}  // namespace
}  // namespace wayfern
