#include "app/shared_values/account/corvane_account_composition_failure.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using AccountCompositionFailure = CorvaneAccountCompositionFailure;

TEST(CorvaneAccountCompositionFailure, KeepsTheConfiguredTextAndTheIdentityFieldApart) {
  struct Case {
    const char* name;
    AccountCompositionFailure left;
    AccountCompositionFailure right;
    bool equal;
  };
  const Case cases[] = {
      {"same configured text", AccountCompositionFailure::environmentConfigurationInvalid("development"),
       AccountCompositionFailure::environmentConfigurationInvalid("development"), true},
      {"configured text compared exactly", AccountCompositionFailure::environmentConfigurationInvalid("Production"),
       AccountCompositionFailure::environmentConfigurationInvalid("production"), false},
      {"blank kept", AccountCompositionFailure::environmentConfigurationInvalid(" production"),
       AccountCompositionFailure::environmentConfigurationInvalid("production"), false},
      {"empty text is no missing key", AccountCompositionFailure::environmentConfigurationInvalid(""),
       AccountCompositionFailure::environmentConfigurationMissing(), false},
      {"other identity field",
       AccountCompositionFailure::clientIdentity(MacOSCorvaneClientIdentityFailure::webBaseURLInvalid),
       AccountCompositionFailure::clientIdentity(MacOSCorvaneClientIdentityFailure::modelServiceBaseURLInvalid), false},
      {"missing against invalid version", AccountCompositionFailure::environmentConfigurationMissing(),
       AccountCompositionFailure::applicationVersionInvalid(), false},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(testCase.left == testCase.right, testCase.equal) << testCase.name;
  }
  const auto invalid = AccountCompositionFailure::environmentConfigurationInvalid(" production");
  ASSERT_EQ(invalid.kind(), AccountCompositionFailure::Case::environmentConfigurationInvalid);
  EXPECT_EQ(std::get<AccountCompositionFailure::ConfiguredEnvironment>(invalid.payload()).text, " production");
}

TEST(CorvaneAccountCompositionFailure, CaseNamesAreTheStableCodes) {
  const std::pair<AccountCompositionFailure, const char*> cases[] = {
      {AccountCompositionFailure::environmentConfigurationInvalid("x"), "environmentConfigurationInvalid"},
      {AccountCompositionFailure::clientIdentity(MacOSCorvaneClientIdentityFailure::apiApplicationNameInvalid),
       "clientIdentity"},
      {AccountCompositionFailure::environmentConfigurationMissing(), "environmentConfigurationMissing"},
      {AccountCompositionFailure::applicationVersionInvalid(), "applicationVersionInvalid"},
  };
  for (const auto& [failure, code] : cases) EXPECT_EQ(failure.code(), code);
  const std::pair<MacOSCorvaneClientIdentityFailure, const char*> identityCases[] = {
      {MacOSCorvaneClientIdentityFailure::webBaseURLInvalid, "webBaseURLInvalid"},
      {MacOSCorvaneClientIdentityFailure::modelServiceBaseURLInvalid, "modelServiceBaseURLInvalid"},
      {MacOSCorvaneClientIdentityFailure::modelServiceAuthenticationInvalid, "modelServiceAuthenticationInvalid"},
      {MacOSCorvaneClientIdentityFailure::nativeApplicationIDInvalid, "nativeApplicationIDInvalid"},
      {MacOSCorvaneClientIdentityFailure::apiApplicationNameInvalid, "apiApplicationNameInvalid"},
  };
  for (const auto& [failure, code] : identityCases) EXPECT_EQ(caseName(failure), code);
}

}  // namespace
}  // namespace wayfern
