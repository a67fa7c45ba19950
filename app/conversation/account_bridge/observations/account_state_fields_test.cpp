#include "app/conversation/account_bridge/observations/account_state_fields.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using State = CorvaneAccountState;
using Account = CorvaneAuthenticatedAccount;

CorvaneUserProfile projectedUser() {
  CorvaneUserProfile user;
  user.id = "user-7";
  return user;
}

CorvaneMembership planNamed(std::string name) {
  CorvaneMembership membership;
  membership.planName = std::move(name);
  return membership;
}

CorvaneCredit creditLeft(std::int64_t remaining, std::int64_t extraRemaining) {
  CorvaneCredit credit;
  credit.count = 100;
  credit.remaining = remaining;
  credit.extraRemaining = extraRemaining;
  return credit;
}

// A legacy plan shows its basic and advanced credits.
CorvaneAccountSnapshot snapshotWith(std::string plan, std::optional<CorvaneCredit> basic,
                                    std::optional<CorvaneCredit> advanced) {
  CorvaneUsage usage;
  usage.basicCredit = std::move(basic);
  usage.advancedCredit = std::move(advanced);
  return {projectedUser(), planNamed(std::move(plan)), std::move(usage)};
}

CorvaneSignInAttemptID attempt() {
  return {foundation::Uuid::parse("0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3").value()};
}

CorvaneClientFailure apiRejection(std::int64_t code) {
  return CorvaneClientFailure::apiRejected(CorvaneResource::user, {code, "the server's own words"});
}

std::string projected(const State& state) { return foundation::writeJson(foundation::Json(accountStateFields(state))).value(); }

TEST(AccountStateFieldsTest, ProjectsEveryStateIntoThePagesVocabulary) {
  const auto membership = CorvaneAccountMembershipSnapshot{projectedUser(), planNamed("Pro")};
  const auto eliteOnly = snapshotWith("Basic", std::nullopt, std::nullopt);
  struct Case {
    const char* name;
    State state;
    std::string fields;
  };
  const std::vector<Case> cases = {
      {"idle", State::Idle{}, R"({"accountAccess":"idle","accountAuthentication":"idle"})"},
      {"signed out", State::SignedOut{}, R"({"accountAccess":"signedOut","accountAuthentication":"signedOut"})"},
      {"kicked out", State::SignedOut{CorvaneCredentialInvalidationReason::kickedOut},
       R"({"accountAccess":"signedOut","accountAuthentication":"signedOut","authenticationReason":"kickedOut"})"},
      {"signing in afresh", State::SigningIn{attempt(), std::nullopt},
       R"({"accountAccess":"signingIn","accountAuthentication":"signingIn","accountSignInAttemptID":"0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2d3"})"},
      {"signing in over an account", State::SigningIn{attempt(), Account::identified(projectedUser())},
       R"({"accountAccess":"available","accountAuthentication":"authenticated","accountCreditAccess":"unknown"})"},
      {"refreshing without an account", State::Refreshing{std::nullopt},
       R"({"accountAccess":"refreshing","accountAuthentication":"unavailable"})"},
      {"refreshing a known membership", State::Refreshing{Account::membershipResolved(membership)},
       R"({"accountAccess":"available","accountAuthentication":"authenticated","accountBoosterEligibility":"eligible","accountCanUpgradePlan":true,"accountCreditAccess":"unknown","planName":"Pro"})"},
      {"signing out", State::SigningOut{Account::credentialEstablished()},
       R"({"accountAccess":"signingOut","accountAuthentication":"signingOut"})"},
      {"ready with credits", State::Ready{snapshotWith("Plus", creditLeft(0, 0), creditLeft(0, 3))},
       R"({"accountAccess":"available","accountAuthentication":"authenticated","accountBoosterEligibility":"legacy","accountCanUpgradePlan":true,"accountCreditAccess":"available","planName":"Plus"})"},
      {"ready with none left", State::Ready{snapshotWith("Plus", creditLeft(0, 0), creditLeft(0, 0))},
       R"({"accountAccess":"available","accountAuthentication":"authenticated","accountBoosterEligibility":"legacy","accountCanUpgradePlan":true,"accountCreditAccess":"exhausted","planName":"Plus"})"},
      {"ready without a displayed credit", State::Ready{eliteOnly},
       R"({"accountAccess":"available","accountAuthentication":"authenticated","accountBoosterEligibility":"legacy","accountCanUpgradePlan":true,"accountCreditAccess":"unknown","planName":"Basic"})"},
      {"the largest plan", State::Ready{snapshotWith("Max", std::nullopt, std::nullopt)},
       R"({"accountAccess":"available","accountAuthentication":"authenticated","accountBoosterEligibility":"eligible","accountCanUpgradePlan":false,"accountCreditAccess":"unknown","planName":"Max"})"},
      {"free plan", State::Ready{snapshotWith("Free", std::nullopt, std::nullopt)},
       R"({"accountAccess":"available","accountAuthentication":"authenticated","accountBoosterEligibility":"free","accountCanUpgradePlan":true,"accountCreditAccess":"unknown","planName":"Free"})"},
      {"a plan of no tier", State::Ready{snapshotWith("Galaxy", creditLeft(5, 0), std::nullopt)},
       R"({"accountAccess":"available","accountAuthentication":"authenticated","accountBoosterEligibility":"unknown","accountCanUpgradePlan":false,"accountCreditAccess":"available","planName":"Galaxy"})"},
      {"failed sign-in without an account",
       State::SignInFailed{std::nullopt, CorvaneAuthenticationFailure::callbackTimedOut()},
       R"({"accountAccess":"signedOut","accountAuthentication":"signedOut","accountFailure":"corvaneAccount.authentication"})"},
      {"failed sign-in rejected with a known code",
       State::SignInFailed{std::nullopt, CorvaneAuthenticationFailure::client(apiRejection(1002))},
       R"({"accountAccess":"signedOut","accountAuthentication":"signedOut","accountBusinessCategory":"credentialInvalid","accountBusinessCode":1002,"accountFailure":"corvaneAccount.business.1002.credentialInvalid"})"},
      {"refresh rejected with a known code",
       State::RefreshFailed{Account::complete(eliteOnly), CorvaneAccountServiceFailure::client(apiRejection(429))},
       R"({"accountAccess":"available","accountAuthentication":"authenticated","accountBoosterEligibility":"legacy","accountBusinessCategory":"usageLimited","accountBusinessCode":429,"accountCanUpgradePlan":true,"accountCreditAccess":"unknown","accountFailure":"corvaneAccount.business.429.usageLimited","planName":"Basic"})"},
      {"refresh rejected with an unknown code",
       State::RefreshFailed{std::nullopt, CorvaneAccountServiceFailure::client(apiRejection(31'337))},
       R"({"accountAccess":"unavailable","accountAuthentication":"unavailable","accountFailure":"corvaneAccount.client"})"},
      {"refresh while another operation runs",
       State::RefreshFailed{std::nullopt, CorvaneAccountServiceFailure::operationInProgress(CorvaneAccountOperation::signingIn)},
       R"({"accountAccess":"unavailable","accountAuthentication":"unavailable","accountFailure":"corvaneAccount.operationInProgress"})"},
      {"sign-out failed",
       State::SignOutFailed{std::nullopt, CorvaneSignOutFailure::credentialDelete(CorvaneCredentialFailure::keychainWriteFailed(-1))},
       R"({"accountAccess":"unavailable","accountAuthentication":"unavailable","accountFailure":"corvaneAccountCredentialDeleteFailed"})"},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(projected(testCase.state), foundation::writeJson(foundation::readJson(testCase.fields).value()).value())
        << testCase.name;
  }
}

TEST(AccountStateFieldsTest, NamesEachFailureWithItsStableCode) {
  using Failure = CorvaneAccountServiceFailure;
  const std::pair<Failure, std::string> serviceCases[] = {
      {Failure::accessToken(CorvaneAccessTokenFailure::credential(CorvaneCredentialFailure::keychainReadFailed(-1))),
       "corvaneAccount.credential"},
      {Failure::credential(CorvaneCredentialFailure::keychainReadFailed(-1)), "corvaneAccount.credential"},
      {Failure::authentication(CorvaneAuthenticationFailure::client(apiRejection(1002))),
       "corvaneAccount.business.1002.credentialInvalid"},
      {Failure::signOut(CorvaneSignOutFailure::credentialDelete(CorvaneCredentialFailure::keychainWriteFailed(-1))),
       "corvaneAccount.signOut"},
      {Failure::accountInvalid(CorvaneAccountValidationFailure::userIDEmpty()), "corvaneAccount.invalidResponse"},
      {Failure::accountDetailsUnavailable(), "corvaneAccount.detailsUnavailable"},
  };
  for (const auto& [failure, code] : serviceCases) EXPECT_EQ(accountServiceFailureCode(failure), code) << code;

  using Composition = CorvaneAccountCompositionFailure;
  const std::pair<Composition, std::string> compositionCases[] = {
      {Composition::environmentConfigurationInvalid("staging"), "corvaneAccountEnvironmentInvalid"},
      {Composition::environmentConfigurationMissing(), "corvaneAccountEnvironmentMissing"},
      {Composition::applicationVersionInvalid(), "corvaneAccountApplicationVersionInvalid"},
  };
  for (const auto& [failure, code] : compositionCases) {
    const foundation::JsonObject expected{
        {"accountAuthentication", "unavailable"}, {"accountAccess", "unavailable"}, {"accountFailure", code}};
    EXPECT_EQ(unavailableAccountFields(failure), expected) << code;
  }
}

}  // namespace
}  // namespace wayfern
