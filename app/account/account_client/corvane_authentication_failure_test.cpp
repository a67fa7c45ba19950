#include "app/account/account_client/corvane_authentication_failure.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/account/account_client/corvane_sign_in_diagnostics.hpp"

namespace wayfern {
namespace {

using Failure = CorvaneAuthenticationFailure;
using Category = CorvaneBusinessErrorCategory;

Failure apiRejected(std::int64_t code) {
  return Failure::client(
      CorvaneClientFailure::apiRejected(CorvaneResource::user, {code, "whatever the server said"}));
}

CorvaneSignInDiagnostics diagnosticsRejecting(std::vector<Failure> rejected) {
  CorvaneSignInDiagnostics diagnostics;
  diagnostics.callbackChannel = std::string(kSignInCallbackChannelJSONPost);
  diagnostics.rejectedCallbacks = std::move(rejected);
  return diagnostics;
}

struct RejectionCase {
  const char* name;
  Failure failure;
  std::optional<CorvaneKnownBusinessError> expected;
};

TEST(CorvaneAuthenticationFailure, FindsTheBusinessRejectionOfTheClientFailureItCarries) {
  const CorvaneKnownBusinessError invalidToken{1001, "Invalid Token 无效令牌", Category::credentialInvalid};
  const CorvaneKnownBusinessError notFound{404, "Not Found 未找到", Category::notFound};
  const RejectionCase cases[] = {
      {"api rejection answers the table's message, not the server's", apiRejected(1001), invalidToken},
      {"http rejection with evidence",
       Failure::client(CorvaneClientFailure::rejected(CorvaneResource::user, 404, CorvaneAPIErrorEvidence{404, "nope"})),
       notFound},
      {"http rejection without evidence",
       Failure::client(CorvaneClientFailure::rejected(CorvaneResource::user, 401, std::nullopt)), std::nullopt},
      {"code missing from the table", apiRejected(987'654), std::nullopt},
      {"transport failure", Failure::client(CorvaneClientFailure::transport(CorvaneResource::user, -1001)),
       std::nullopt},
      {"diagnosed wrapping an api rejection", Failure::diagnosed(apiRejected(1001), {}), invalidToken},
      {"diagnosed twice", Failure::diagnosed(Failure::diagnosed(apiRejected(404), {}), diagnosticsRejecting({})),
       CorvaneKnownBusinessError{404, "Not Found 未找到", Category::notFound}},
      {"diagnosed wrapping a transport failure",
       Failure::diagnosed(Failure::client(CorvaneClientFailure::transport(CorvaneResource::user, 5)), {}),
       std::nullopt},
      {"rejected callbacks in the diagnostics are not searched",
       Failure::diagnosed(Failure::callbackTimedOut(), diagnosticsRejecting({apiRejected(1001)})), std::nullopt},
      {"credential save whose refresh was rejected",
       Failure::credentialSave(CorvaneCredentialFailure::refreshFailed(
           CorvaneClientFailure::apiRejected(CorvaneResource::refresh, {1001, "Invalid Token"}))),
       std::nullopt},
      {"case without a client failure", Failure::callbackNonceMismatch(), std::nullopt},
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

TEST(CorvaneAuthenticationFailure, ComparesCaseAndPayloadThroughEveryBox) {
  CorvaneSignInDiagnostics omittingOne = diagnosticsRejecting({Failure::callbackOriginInvalid()});
  omittingOne.omittedRejections = 1;
  CorvaneSignInDiagnostics viaDeepLink = diagnosticsRejecting({Failure::callbackOriginInvalid()});
  viaDeepLink.callbackChannel = std::string(kSignInCallbackChannelDeepLink);
  CorvaneSignInDiagnostics withShape = diagnosticsRejecting({Failure::callbackOriginInvalid()});
  withShape.tokenShape = CorvaneCallbackTokenShape::of("Bearer abc", std::nullopt);
  CorvaneSignInDiagnostics withRelated = diagnosticsRejecting({Failure::callbackOriginInvalid()});
  withRelated.relatedFailures.push_back(Failure::browserOpenFailed());
  const auto timedOutWith = [](CorvaneSignInDiagnostics diagnostics) {
    return Failure::diagnosed(Failure::callbackTimedOut(), std::move(diagnostics));
  };
  const Failure base = timedOutWith(diagnosticsRejecting({Failure::callbackOriginInvalid()}));

  const EqualityCase cases[] = {
      {"separately built equal boxes", base, timedOutWith(diagnosticsRejecting({Failure::callbackOriginInvalid()})),
       true},
      {"other inner failure", base,
       Failure::diagnosed(Failure::callbackCancelled(), diagnosticsRejecting({Failure::callbackOriginInvalid()})),
       false},
      {"only the omitted count differs", base, timedOutWith(omittingOne), false},
      {"other channel", base, timedOutWith(viaDeepLink), false},
      {"token shape present", base, timedOutWith(withShape), false},
      {"related failure present", base, timedOutWith(withRelated), false},
      {"nested rejection differs deep down",
       timedOutWith(diagnosticsRejecting({Failure::diagnosed(apiRejected(1001), {})})),
       timedOutWith(diagnosticsRejecting({Failure::diagnosed(apiRejected(1002), {})})), false},
      {"nested rejection equal deep down",
       timedOutWith(diagnosticsRejecting({Failure::diagnosed(apiRejected(1001), {})})),
       timedOutWith(diagnosticsRejecting({Failure::diagnosed(apiRejected(1001), {})})), true},
      {"diagnosed against its bare inner failure", Failure::diagnosed(Failure::callbackTimedOut(), {}),
       Failure::callbackTimedOut(), false},
      {"same system error, other case", Failure::callbackReadFailed(54), Failure::callbackWriteFailed(54), false},
      {"same case, other system error", Failure::callbackWriteFailed(32), Failure::callbackWriteFailed(54), false},
      {"same limit, other case", Failure::callbackRequestTooLarge(32),
       Failure::callbackRequestRejectionLimitExceeded(32), false},
      {"device identifier read against write with one status",
       Failure::deviceIdentifier(CorvaneDeviceIdentifierFailure::keychainReadFailed(-25300)),
       Failure::deviceIdentifier(CorvaneDeviceIdentifierFailure::keychainWriteFailed(-25300)), false},
      {"other client failure", apiRejected(1001), apiRejected(1003), false},
      {"client failure against the same inside a credential save",
       Failure::client(CorvaneClientFailure::transport(CorvaneResource::user, 1)),
       Failure::credentialSave(
           CorvaneCredentialFailure::refreshFailed(CorvaneClientFailure::transport(CorvaneResource::user, 1))),
       false},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(testCase.left == testCase.right, testCase.equal) << testCase.name;
    EXPECT_EQ(testCase.right == testCase.left, testCase.equal) << testCase.name;
  }
}

TEST(CorvaneAuthenticationFailure, ACopyOutlivesTheFailureItWasCopiedFrom) {
  std::optional<Failure> original = Failure::diagnosed(apiRejected(1001), diagnosticsRejecting({apiRejected(404)}));
  const Failure copy = *original;
  original.reset();
  const auto& box = std::get<Failure::Diagnosed>(copy.payload());
  EXPECT_EQ(box.failure(), apiRejected(1001));
  EXPECT_EQ(box.diagnostics().rejectedCallbacks, std::vector<Failure>{apiRejected(404)});
  EXPECT_EQ(box.diagnostics().callbackChannel, "jsonPost");
}

TEST(CorvaneAuthenticationFailure, AMovedFromDiagnosedFailureStaysReadable) {
  const Failure expected = Failure::diagnosed(apiRejected(1001), diagnosticsRejecting({apiRejected(404)}));
  Failure source = expected;
  const Failure moved = std::move(source);
  Failure assignedFrom = expected;
  Failure assigned = Failure::callbackTimedOut();
  assigned = std::move(assignedFrom);
  for (const Failure* failure : std::initializer_list<const Failure*>{&moved, &assigned, &source, &assignedFrom}) {
    EXPECT_EQ(*failure, expected);
    ASSERT_TRUE(failure->businessRejection().has_value());
    EXPECT_EQ(failure->businessRejection()->code, 1001);
  }
}

TEST(CorvaneAuthenticationFailure, CaseNamesAreTheStableCodes) {
  const std::pair<Failure, const char*> cases[] = {
      {Failure::diagnosed(Failure::callbackTimedOut(), {}), "diagnosed"},
      {Failure::randomnessFailed(-1), "randomnessFailed"},
      {Failure::callbackSocketCreationFailed(24), "callbackSocketCreationFailed"},
      {Failure::callbackSocketConfigurationFailed(22), "callbackSocketConfigurationFailed"},
      {Failure::callbackSocketBindFailed(98), "callbackSocketBindFailed"},
      {Failure::callbackSocketNameFailed(9), "callbackSocketNameFailed"},
      {Failure::callbackSocketListenFailed(98), "callbackSocketListenFailed"},
      {Failure::callbackAcceptFailed(24), "callbackAcceptFailed"},
      {Failure::callbackReadFailed(104), "callbackReadFailed"},
      {Failure::callbackWriteFailed(32), "callbackWriteFailed"},
      {Failure::callbackRequestTooLarge(65'536), "callbackRequestTooLarge"},
      {Failure::callbackRequestRejectionLimitExceeded(32), "callbackRequestRejectionLimitExceeded"},
      {apiRejected(1001), "client"},
      {Failure::credentialSave(CorvaneCredentialFailure::keychainWriteFailed(-25299)), "credentialSave"},
      {Failure::deviceIdentifier(CorvaneDeviceIdentifierFailure::keychainValueInvalid()), "deviceIdentifier"},
      {Failure::accountInvalid(CorvaneAccountValidationFailure::userIDEmpty()), "accountInvalid"},
      {Failure::signInAlreadyInProgress(), "signInAlreadyInProgress"},
      {Failure::callbackTimedOut(), "callbackTimedOut"},
      {Failure::callbackCancelled(), "callbackCancelled"},
      {Failure::callbackPeerInvalid(), "callbackPeerInvalid"},
      {Failure::callbackRequestInvalid(), "callbackRequestInvalid"},
      {Failure::callbackOriginInvalid(), "callbackOriginInvalid"},
      {Failure::callbackNonceMismatch(), "callbackNonceMismatch"},
      {Failure::callbackTokenInvalid(), "callbackTokenInvalid"},
      {Failure::browserURLInvalid(), "browserURLInvalid"},
      {Failure::browserOpenFailed(), "browserOpenFailed"},
  };
  for (const auto& [failure, code] : cases) EXPECT_EQ(failure.code(), code);
}

}  // namespace
}  // namespace wayfern
