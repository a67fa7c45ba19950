#include "app/account/account_services/corvane_account_composition_failure.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using Failure = CorvaneAccountCompositionFailure;

TEST(CorvaneAccountCompositionFailure, KeepsTheConfiguredTextAndTheIdentityFieldApart) {
  struct Case {
    const char* name;
    Failure left;
    Failure right;
    bool equal;
  };
  const Case cases[] = {
      {"same configured text", Failure::environmentConfigurationInvalid("development"),
       Failure::environmentConfigurationInvalid("development"), true},
      {"configured text compared exactly", Failure::environmentConfigurationInvalid("Production"),
       Failure::environmentConfigurationInvalid("production"), false},
      {"blank kept", Failure::environmentConfigurationInvalid(" production"),
       Failure::environmentConfigurationInvalid("production"), false},
      {"empty text is no missing key", Failure::environmentConfigurationInvalid(""),
       Failure::environmentConfigurationMissing(), false},
      {"other identity field", Failure::clientIdentity(MacOSCorvaneClientIdentityFailure::webBaseURLInvalid),
       Failure::clientIdentity(MacOSCorvaneClientIdentityFailure::modelServiceBaseURLInvalid), false},
      {"missing against invalid version", Failure::environmentConfigurationMissing(),
       Failure::applicationVersionInvalid(), false},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(testCase.left == testCase.right, testCase.equal) << testCase.name;
  }
  const auto invalid = Failure::environmentConfigurationInvalid(" production");
  ASSERT_EQ(invalid.kind(), Failure::Case::environmentConfigurationInvalid);
  EXPECT_EQ(std::get<Failure::ConfiguredEnvironment>(invalid.payload()).text, " production");
}

TEST(CorvaneAccountCompositionFailure, CaseNamesAreTheStableCodes) {
  const std::pair<Failure, const char*> cases[] = {
      {Failure::environmentConfigurationInvalid("x"), "environmentConfigurationInvalid"},
      {Failure::clientIdentity(MacOSCorvaneClientIdentityFailure::apiApplicationNameInvalid), "clientIdentity"},
      {Failure::environmentConfigurationMissing(), "environmentConfigurationMissing"},
      {Failure::applicationVersionInvalid(), "applicationVersionInvalid"},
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
