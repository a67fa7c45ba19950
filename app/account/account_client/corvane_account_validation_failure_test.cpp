#include "app/account/account_client/corvane_account_validation_failure.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using Failure = CorvaneAccountValidationFailure;

TEST(CorvaneAccountValidationFailure, TextFormsNameTheCaseAndTheCredit) {
  const std::pair<Failure, std::string_view> cases[] = {
      {Failure::creditPeriodInvalid(CorvaneCreditKind::basic), "creditPeriodInvalid(Wayfern.CorvaneCreditKind.basic)"},
      {Failure::creditUsageInvalid(CorvaneCreditKind::newAdvancedDailyFallback),
       "creditUsageInvalid(Wayfern.CorvaneCreditKind.newAdvancedDailyFallback)"},
      {Failure::userIDEmpty(), "userIDEmpty"},
      {Failure::membershipBillingTimeInvalid(), "membershipBillingTimeInvalid"},
  };
  for (const auto& [failure, text] : cases) {
    EXPECT_EQ(failure.plainText(), text);
    EXPECT_EQ(failure.qualifiedText(), "Wayfern.CorvaneAccountValidationFailure." + std::string(text));
  }
}

TEST(CorvaneAccountValidationFailure, CarriesTheCreditKindOnlyForCreditCases) {
  EXPECT_EQ(Failure::creditCountInvalid(CorvaneCreditKind::elite).creditKind(), CorvaneCreditKind::elite);
  EXPECT_EQ(Failure::avatarURLInvalid().creditKind(), std::nullopt);
  const auto eliteCount = Failure::creditCountInvalid(CorvaneCreditKind::elite);
  EXPECT_NE(eliteCount, Failure::creditCountInvalid(CorvaneCreditKind::basic));
  EXPECT_NE(eliteCount, Failure::creditUsageInvalid(CorvaneCreditKind::elite));
}

TEST(CorvaneCreditKind, ReadsOnlyItsCaseNames) {
  for (CorvaneCreditKind kind : {CorvaneCreditKind::basic, CorvaneCreditKind::advanced, CorvaneCreditKind::newAdvanced,
                                 CorvaneCreditKind::newAdvancedDailyFallback, CorvaneCreditKind::elite}) {
    EXPECT_EQ(corvaneCreditKindFromRawValue(rawValue(kind)), kind);
  }
  EXPECT_FALSE(corvaneCreditKindFromRawValue("Basic").has_value());
  EXPECT_FALSE(corvaneCreditKindFromRawValue("newadvanced").has_value());
}

}  // namespace
}  // namespace wayfern
