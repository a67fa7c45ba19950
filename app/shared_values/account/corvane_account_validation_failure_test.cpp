#include "app/shared_values/account/corvane_account_validation_failure.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using AccountValidationFailure = CorvaneAccountValidationFailure;

TEST(CorvaneAccountValidationFailure, TextFormsNameTheCaseAndTheCredit) {
  const std::pair<AccountValidationFailure, std::string_view> cases[] = {
      {AccountValidationFailure::creditPeriodInvalid(CorvaneCreditKind::basic),
       "creditPeriodInvalid(Wayfern.CorvaneCreditKind.basic)"},
      {AccountValidationFailure::creditUsageInvalid(CorvaneCreditKind::newAdvancedDailyFallback),
       "creditUsageInvalid(Wayfern.CorvaneCreditKind.newAdvancedDailyFallback)"},
      {AccountValidationFailure::userIDEmpty(), "userIDEmpty"},
      {AccountValidationFailure::membershipBillingTimeInvalid(), "membershipBillingTimeInvalid"},
  };
  for (const auto& [failure, text] : cases) {
    EXPECT_EQ(failure.plainText(), text);
    EXPECT_EQ(failure.qualifiedText(), "Wayfern.CorvaneAccountValidationFailure." + std::string(text));
  }
}

TEST(CorvaneAccountValidationFailure, CarriesTheCreditKindOnlyForCreditCases) {
  EXPECT_EQ(AccountValidationFailure::creditCountInvalid(CorvaneCreditKind::elite).creditKind(),
            CorvaneCreditKind::elite);
  EXPECT_EQ(AccountValidationFailure::avatarURLInvalid().creditKind(), std::nullopt);
  const auto eliteCount = AccountValidationFailure::creditCountInvalid(CorvaneCreditKind::elite);
  EXPECT_NE(eliteCount, AccountValidationFailure::creditCountInvalid(CorvaneCreditKind::basic));
  EXPECT_NE(eliteCount, AccountValidationFailure::creditUsageInvalid(CorvaneCreditKind::elite));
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
