#include "app/account/account_client/corvane_client_failure.hpp"

#include <gtest/gtest.h>

#include "app/account/account_client/corvane_credential_invalidation.hpp"

namespace wayfern {
namespace {

using Failure = CorvaneClientFailure;

struct RejectionCase {
  const char* name;
  Failure failure;
  std::optional<std::int64_t> businessCode;  // of the business rejection, when there is one
  std::optional<CorvaneCredentialInvalidationReason> invalidation;
};

TEST(CorvaneClientFailure, OnlyEvidenceOfAKnownCodeIsABusinessRejection) {
  const CorvaneAPIErrorEvidence kickedOut{1012, "You have been kicked out"};
  const CorvaneAPIErrorEvidence signInNeeded{608, "Please login to use this feature."};
  const CorvaneAPIErrorEvidence unknownCode{999, "something else"};
  const RejectionCase cases[] = {
      {"api kicked out", Failure::apiRejected(CorvaneResource::user, kickedOut), 1012,
       CorvaneCredentialInvalidationReason::kickedOut},
      {"api sign-in needed", Failure::apiRejected(CorvaneResource::usage, signInNeeded), 608, std::nullopt},
      {"api unknown code", Failure::apiRejected(CorvaneResource::user, unknownCode), std::nullopt, std::nullopt},
      {"http 401 without evidence", Failure::rejected(CorvaneResource::refresh, 401, std::nullopt), std::nullopt,
       std::nullopt},
      {"http 401 with evidence", Failure::rejected(CorvaneResource::refresh, 401, kickedOut), 1012,
       CorvaneCredentialInvalidationReason::kickedOut},
      {"http 500 with evidence", Failure::rejected(CorvaneResource::membership, 500, CorvaneAPIErrorEvidence{1001, ""}),
       1001, CorvaneCredentialInvalidationReason::invalidToken},
      {"transport", Failure::transport(CorvaneResource::user, -1001), std::nullopt, std::nullopt},
      {"decoding", Failure::decodingFailed(CorvaneResource::user, std::nullopt), std::nullopt, std::nullopt},
      {"invalid user", Failure::invalidUser(CorvaneAccountValidationFailure::userIDEmpty()), std::nullopt,
       std::nullopt},
      {"invalid credential",
       Failure::invalidCredential(
           CorvaneCredentialValidationFailure::tokenLengthInvalid(CorvaneCredentialTokenField::accessToken)),
       std::nullopt, std::nullopt},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto rejection = testCase.failure.businessRejection();
    ASSERT_EQ(rejection.has_value(), testCase.businessCode.has_value());
    if (rejection) {
      EXPECT_EQ(rejection, corvaneKnownBusinessError(*testCase.businessCode));
    }
    const auto evidence = testCase.failure.evidence();
    const auto invalidation = evidence ? CorvaneCredentialInvalidation::fromEvidence(*evidence) : std::nullopt;
    EXPECT_EQ(invalidation.has_value(), testCase.invalidation.has_value());
    if (invalidation && testCase.invalidation) {
      EXPECT_EQ(invalidation->reason, *testCase.invalidation);
      EXPECT_EQ(invalidation->evidence, *evidence);
    }
  }
}

TEST(CorvaneClientFailure, NamesTheResourceOfEveryCaseThatHasOne) {
  const std::pair<Failure, std::optional<CorvaneResource>> cases[] = {
      {Failure::requestEncodingFailed(CorvaneResource::signOut), CorvaneResource::signOut},
      {Failure::transport(CorvaneResource::refresh, 7), CorvaneResource::refresh},
      {Failure::responseNotHTTP(CorvaneResource::usage), CorvaneResource::usage},
      {Failure::responseTooLarge(CorvaneResource::membership, 1048576), CorvaneResource::membership},
      {Failure::redirected(CorvaneResource::user, 302), CorvaneResource::user},
      {Failure::rejected(CorvaneResource::signOut, 401, std::nullopt), CorvaneResource::signOut},
      {Failure::decodingFailed(CorvaneResource::usage, CorvaneResponseDecodingFailure::fromOtherError()),
       CorvaneResource::usage},
      {Failure::apiRejected(CorvaneResource::refresh, {1, "x"}), CorvaneResource::refresh},
      {Failure::responseDataMissing(CorvaneResource::membership), CorvaneResource::membership},
      {Failure::invalidUser(CorvaneAccountValidationFailure::userIDEmpty()), std::nullopt},
      {Failure::invalidMembership(CorvaneAccountValidationFailure::membershipPlanNameEmpty()), std::nullopt},
      {Failure::invalidUsage(CorvaneAccountValidationFailure::creditCountInvalid(CorvaneCreditKind::elite)),
       std::nullopt},
      {Failure::invalidCredential(CorvaneCredentialValidationFailure::refreshFieldsIncomplete()), std::nullopt},
  };
  for (const auto& [failure, resource] : cases) {
    EXPECT_EQ(failure.resource(), resource) << failure.code();
  }
}

TEST(CorvaneClientFailure, CasesWithTheSamePayloadTypeStayDistinct) {
  const auto validation = CorvaneAccountValidationFailure::creditUsageInvalid(CorvaneCreditKind::basic);
  EXPECT_NE(Failure::invalidUser(validation), Failure::invalidMembership(validation));
  EXPECT_NE(Failure::invalidMembership(validation), Failure::invalidUsage(validation));
  EXPECT_NE(Failure::requestEncodingFailed(CorvaneResource::user), Failure::responseNotHTTP(CorvaneResource::user));
  EXPECT_NE(Failure::responseNotHTTP(CorvaneResource::user), Failure::responseDataMissing(CorvaneResource::user));
  EXPECT_EQ(Failure::invalidUsage(validation), Failure::invalidUsage(validation));
  EXPECT_EQ(Failure::invalidUsage(validation).code(), "invalidUsage");
}

TEST(CorvaneClientFailure, RejectionsDifferByEvidence) {
  EXPECT_NE(Failure::rejected(CorvaneResource::user, 401, std::nullopt),
            Failure::rejected(CorvaneResource::user, 401, CorvaneAPIErrorEvidence{1001, "Invalid Token"}));
  EXPECT_NE(Failure::apiRejected(CorvaneResource::user, {1001, "a"}),
            Failure::apiRejected(CorvaneResource::user, {1001, "b"}));
}

}  // namespace
}  // namespace wayfern
