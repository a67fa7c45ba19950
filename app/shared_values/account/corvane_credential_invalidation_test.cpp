#include "app/shared_values/account/corvane_credential_invalidation.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using Reason = CorvaneCredentialInvalidationReason;

TEST(CorvaneCredentialInvalidation, OnlyTheSevenCredentialInvalidCodesGiveAReason) {
  const std::pair<std::int64_t, std::optional<Reason>> cases[] = {
      {1001, Reason::invalidToken},   {1002, Reason::tokenExpired},    {1003, Reason::signInRequired},
      {1011, Reason::loginExpired},   {1012, Reason::kickedOut},       {1013, Reason::deviceLimitReached},
      {1018, Reason::loggedOut},      {608, std::nullopt},             {1215, std::nullopt},
      {5001, std::nullopt},           {1004, std::nullopt},            {1014, std::nullopt},
      {1020, std::nullopt},           {401, std::nullopt},             {999, std::nullopt},
      {0, std::nullopt},              {-1, std::nullopt},
  };
  for (const auto& [code, expected] : cases) {
    EXPECT_EQ(corvaneCredentialInvalidationReasonFromBusinessCode(code), expected) << code;
    const CorvaneAPIErrorEvidence evidence{code, "message of " + std::to_string(code)};
    const auto invalidation = CorvaneCredentialInvalidation::fromEvidence(evidence);
    EXPECT_EQ(invalidation.has_value(), expected.has_value()) << code;
    if (invalidation && expected) {
      EXPECT_EQ(invalidation->reason, *expected) << code;
      EXPECT_EQ(invalidation->evidence, evidence) << code;
    }
  }
}

TEST(CorvaneCredentialInvalidation, EvidenceIsCarriedUnchangedEvenWithAnUnexpectedMessage) {
  // Only the code decides; the message is whatever the service sent.
  const CorvaneAPIErrorEvidence evidence{1012, ""};
  EXPECT_EQ(CorvaneCredentialInvalidation::fromEvidence(evidence),
            (CorvaneCredentialInvalidation{Reason::kickedOut, evidence}));
}

TEST(CorvaneCredentialInvalidation, ReasonRawValuesAreTheCaseNames) {
  const std::pair<Reason, std::string_view> cases[] = {
      {Reason::authenticationRequired, "authenticationRequired"},
      {Reason::invalidToken, "invalidToken"},
      {Reason::tokenExpired, "tokenExpired"},
      {Reason::signInRequired, "signInRequired"},
      {Reason::loginExpired, "loginExpired"},
      {Reason::kickedOut, "kickedOut"},
      {Reason::deviceLimitReached, "deviceLimitReached"},
      {Reason::loggedOut, "loggedOut"},
  };
  for (const auto& [reason, text] : cases) {
    EXPECT_EQ(rawValue(reason), text);
    EXPECT_EQ(corvaneCredentialInvalidationReasonFromRawValue(text), reason);
  }
  EXPECT_FALSE(corvaneCredentialInvalidationReasonFromRawValue("KickedOut").has_value());
}

}  // namespace
}  // namespace wayfern
