#include "app/shared_values/account/corvane_client_failure.hpp"

#include <gtest/gtest.h>

#include "app/shared_values/account/corvane_credential_invalidation.hpp"

namespace wayfern {
namespace {

using ClientFailure = CorvaneClientFailure;

struct ClientRejectionCase {
  const char* name;
  ClientFailure failure;
  std::optional<std::int64_t> businessCode;  // of the business rejection, when there is one
  std::optional<CorvaneCredentialInvalidationReason> invalidation;
};

TEST(CorvaneClientFailure, OnlyEvidenceOfAKnownCodeIsABusinessRejection) {
  const CorvaneAPIErrorEvidence kickedOut{1012, "You have been kicked out"};
  const CorvaneAPIErrorEvidence signInNeeded{608, "Please login to use this feature."};
  const CorvaneAPIErrorEvidence unknownCode{999, "something else"};
  const ClientRejectionCase cases[] = {
      {"api kicked out", ClientFailure::apiRejected(CorvaneResource::user, kickedOut), 1012,
       CorvaneCredentialInvalidationReason::kickedOut},
      {"api sign-in needed", ClientFailure::apiRejected(CorvaneResource::usage, signInNeeded), 608, std::nullopt},
      {"api unknown code", ClientFailure::apiRejected(CorvaneResource::user, unknownCode), std::nullopt, std::nullopt},
      {"http 401 without evidence", ClientFailure::rejected(CorvaneResource::refresh, 401, std::nullopt), std::nullopt,
       std::nullopt},
      {"http 401 with evidence", ClientFailure::rejected(CorvaneResource::refresh, 401, kickedOut), 1012,
       CorvaneCredentialInvalidationReason::kickedOut},
      {"http 500 with evidence",
       ClientFailure::rejected(CorvaneResource::membership, 500, CorvaneAPIErrorEvidence{1001, ""}), 1001,
       CorvaneCredentialInvalidationReason::invalidToken},
      {"transport", ClientFailure::transport(CorvaneResource::user, -1001), std::nullopt, std::nullopt},
      {"decoding", ClientFailure::decodingFailed(CorvaneResource::user, std::nullopt), std::nullopt, std::nullopt},
      {"invalid user", ClientFailure::invalidUser(CorvaneAccountValidationFailure::userIDEmpty()), std::nullopt,
       std::nullopt},
      {"invalid credential",
       ClientFailure::invalidCredential(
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
  const std::pair<ClientFailure, std::optional<CorvaneResource>> cases[] = {
      {ClientFailure::requestEncodingFailed(CorvaneResource::signOut), CorvaneResource::signOut},
      {ClientFailure::transport(CorvaneResource::refresh, 7), CorvaneResource::refresh},
      {ClientFailure::responseNotHTTP(CorvaneResource::usage), CorvaneResource::usage},
      {ClientFailure::responseTooLarge(CorvaneResource::membership, 1048576), CorvaneResource::membership},
      {ClientFailure::redirected(CorvaneResource::user, 302), CorvaneResource::user},
      {ClientFailure::rejected(CorvaneResource::signOut, 401, std::nullopt), CorvaneResource::signOut},
      {ClientFailure::decodingFailed(CorvaneResource::usage, CorvaneResponseDecodingFailure::fromOtherError()),
       CorvaneResource::usage},
      {ClientFailure::apiRejected(CorvaneResource::refresh, {1, "x"}), CorvaneResource::refresh},
      {ClientFailure::responseDataMissing(CorvaneResource::membership), CorvaneResource::membership},
      {ClientFailure::invalidUser(CorvaneAccountValidationFailure::userIDEmpty()), std::nullopt},
      {ClientFailure::invalidMembership(CorvaneAccountValidationFailure::membershipPlanNameEmpty()), std::nullopt},
      {ClientFailure::invalidUsage(CorvaneAccountValidationFailure::creditCountInvalid(CorvaneCreditKind::elite)),
       std::nullopt},
      {ClientFailure::invalidCredential(CorvaneCredentialValidationFailure::refreshFieldsIncomplete()), std::nullopt},
  };
  for (const auto& [failure, resource] : cases) {
    EXPECT_EQ(failure.resource(), resource) << failure.code();
  }
}

TEST(CorvaneClientFailure, CasesWithTheSamePayloadTypeStayDistinct) {
  const auto validation = CorvaneAccountValidationFailure::creditUsageInvalid(CorvaneCreditKind::basic);
  EXPECT_NE(ClientFailure::invalidUser(validation), ClientFailure::invalidMembership(validation));
  EXPECT_NE(ClientFailure::invalidMembership(validation), ClientFailure::invalidUsage(validation));
  EXPECT_NE(ClientFailure::requestEncodingFailed(CorvaneResource::user),
            ClientFailure::responseNotHTTP(CorvaneResource::user));
  EXPECT_NE(ClientFailure::responseNotHTTP(CorvaneResource::user),
            ClientFailure::responseDataMissing(CorvaneResource::user));
  EXPECT_EQ(ClientFailure::invalidUsage(validation), ClientFailure::invalidUsage(validation));
  EXPECT_EQ(ClientFailure::invalidUsage(validation).code(), "invalidUsage");
}

TEST(CorvaneClientFailure, RejectionsDifferByEvidence) {
  EXPECT_NE(ClientFailure::rejected(CorvaneResource::user, 401, std::nullopt),
            ClientFailure::rejected(CorvaneResource::user, 401, CorvaneAPIErrorEvidence{1001, "Invalid Token"}));
  EXPECT_NE(ClientFailure::apiRejected(CorvaneResource::user, {1001, "a"}),
            ClientFailure::apiRejected(CorvaneResource::user, {1001, "b"}));
}

}  // namespace
}  // namespace wayfern
