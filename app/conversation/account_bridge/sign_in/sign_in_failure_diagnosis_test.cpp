#include "app/conversation/account_bridge/sign_in/sign_in_failure_diagnosis.hpp"

#include <gtest/gtest.h>

#include "app/shared_values/account/corvane_credential_invalidation.hpp"

namespace wayfern {
namespace {

using Auth = CorvaneAuthenticationFailure;
using Client = CorvaneClientFailure;
using Credential = CorvaneCredentialFailure;
using Service = CorvaneAccountServiceFailure;
using Category = SignInFailureCategory;

struct DiagnosisCase {
  std::string name;
  Service failure;
  Category category;
  std::string text;
};

CorvaneSignInDiagnostics noDiagnostics() { return {}; }

std::vector<DiagnosisCase> diagnosisCases() {
  CorvaneSignInDiagnostics withRejections;
  withRejections.callbackChannel = "jsonPost";
  withRejections.tokenShape = CorvaneCallbackTokenShape{true, std::nullopt, false, true, false};
  withRejections.rejectedCallbacks = {Auth::callbackNonceMismatch(),
                                      Auth::diagnosed(Auth::callbackOriginInvalid(), noDiagnostics())};
  withRejections.omittedRejections = 3;
  CorvaneSignInDiagnostics relatedOnly;
  relatedOnly.relatedFailures = {Auth::browserOpenFailed()};
  CorvaneSignInDiagnostics deepLink;
  deepLink.callbackChannel = "deepLink";
  deepLink.tokenShape = CorvaneCallbackTokenShape{false, true, true, false, true};
  deepLink.relatedFailures = {Auth::callbackReadFailed(-4)};

  return {
      {"the worked example: a timed-out callback with empty diagnostics",
       Service::authentication(Auth::diagnosed(Auth::callbackTimedOut(), noDiagnostics())), Category::timeout,
       "authentication / callbackTimedOut\n\ncallback.channel=notReceived"},
      {"another account operation in the way", Service::operationInProgress(CorvaneAccountOperation::signingIn),
       Category::account, "operationInProgress / signingIn"},
      {"a transport failure inside the sign-in is a network failure",
       Service::authentication(Auth::client(Client::transport(CorvaneResource::user, -1009))), Category::network,
       "authentication / userLookup / user / transport (-1009)"},
      {"a refresh rejected over HTTP is the account's",
       Service::credential(Credential::refreshFailed(
           Client::rejected(CorvaneResource::refresh, 401, CorvaneAPIErrorEvidence{1002, "expired"}))),
       Category::account,
       "credential / credentialRefresh / refresh / HTTP 401\nAPI 1002 / credentialInvalid / Token Expires 令牌已过期\n"
       "Server message: expired"},
      {"a rejection without an error envelope",
       Service::client(Client::rejected(CorvaneResource::membership, 502, std::nullopt)), Category::account,
       "accountRefresh / membership / HTTP 502\nAPI error envelope unavailable"},
      {"an unknown business code", Service::client(Client::apiRejected(CorvaneResource::usage, {987654, "nope"})),
       Category::account, "accountRefresh / usage / API 987654 / unrecognizedBusinessCode\nServer message: nope"},
      {"a decoding failure without details",
       Service::client(Client::decodingFailed(CorvaneResource::user, std::nullopt)), Category::account,
       "accountRefresh / user / responseDecodingFailed"},
      {"a decoding failure with details",
       Service::client(Client::decodingFailed(
           CorvaneResource::user,
           CorvaneResponseDecodingFailure{CorvaneResponseDecodingFailure::Kind::missingKey, "data.id"})),
       Category::account, "accountRefresh / user / responseDecodingFailed / missingKey / field=data.id"},
      {"a redirect and a too large answer keep their numbers",
       Service::authentication(Auth::client(Client::redirected(CorvaneResource::signOut, 302))), Category::account,
       "authentication / userLookup / signOut / unexpectedRedirect (HTTP 302)"},
      {"negative system codes keep their sign", Service::authentication(Auth::callbackSocketBindFailed(-98)),
       Category::callback, "authentication / socketBindFailed (-98)"},
      {"the rejection limit's own spelling",
       Service::authentication(Auth::callbackRequestRejectionLimitExceeded(16)), Category::callback,
       "authentication / callbackRejectionLimitExceeded / limit=16"},
      {"a device identifier the keychain cannot write",
       Service::authentication(Auth::deviceIdentifier(CorvaneDeviceIdentifierFailure::keychainWriteFailed(-25299))),
       Category::credential, "authentication / device.keychainWriteFailed (-25299)"},
      {"a credential response with a bad token names the field",
       Service::authentication(Auth::client(
           Client::invalidCredential(CorvaneCredentialValidationFailure::tokenLengthInvalid(CorvaneCredentialTokenField::accessToken)))),
       Category::credential,
       "authentication / userLookup / invalidCredentialResponse / "
       "tokenLengthInvalid(Wayfern.CorvaneCredentialTokenField.accessToken)"},
      {"an invalid usage credit names its kind",
       Service::client(Client::invalidUsage(CorvaneAccountValidationFailure::creditCountInvalid(CorvaneCreditKind::elite))),
       Category::account, "accountRefresh / invalidUsage / creditCountInvalid(Wayfern.CorvaneCreditKind.elite)"},
      {"an access token the service no longer accepts",
       Service::accessToken(CorvaneAccessTokenFailure::authenticationNotAccepted(
           {CorvaneCredentialInvalidationReason::kickedOut, {1013, "kicked"}})),
       Category::account,
       "authenticationNotAccepted / kickedOut\nAPI 1013 / credentialInvalid / " +
           corvaneKnownBusinessError(1013)->message + "\nServer message: kicked"},
      {"an access token without a credential",
       Service::accessToken(CorvaneAccessTokenFailure::credential(Credential::keychainReadFailed(-25300))),
       Category::credential, "accessToken / keychainReadFailed (-25300)"},
      {"a sign-out whose credential stays", Service::signOut(CorvaneSignOutFailure::credentialDelete(Credential::unavailable())),
       Category::credential, "credentialDelete / credentialUnavailable"},
      {"account details", Service::accountDetailsUnavailable(), Category::account, "accountDetailsUnavailable"},
      {"rejected callbacks render inline, diagnosed ones with their diagnostics",
       Service::authentication(Auth::diagnosed(Auth::callbackTokenInvalid(), withRejections)), Category::callback,
       "authentication / callbackTokenInvalid\n\ncallback.channel=jsonPost\ntoken.bearerPrefix=true\n"
       "token.literalPlus=false\ntoken.whitespaceInsideToken=true\ntoken.percentEscape=false\n"
       "callback.rejected[1]=callbackNonceMismatch\n"
       "callback.rejected[2]=callbackOriginInvalid\n\ncallback.channel=notReceived\ncallback.omittedRejections=3"},
      {"related failures without a channel leave the channel line out",
       Service::authentication(Auth::diagnosed(Auth::browserURLInvalid(), relatedOnly)), Category::callback,
       "authentication / browserURLInvalid\n\nrelatedFailure[1]=browserOpenFailed"},
      {"a deep link's token shows the raw query's plus",
       Service::authentication(Auth::diagnosed(Auth::callbackTokenInvalid(), deepLink)), Category::callback,
       "authentication / callbackTokenInvalid\n\ncallback.channel=deepLink\ntoken.bearerPrefix=false\n"
       "query.rawTokenPlus=true\ntoken.literalPlus=true\ntoken.whitespaceInsideToken=false\ntoken.percentEscape=true\n"
       "relatedFailure[1]=callbackReadFailed (-4)"},
  };
}

TEST(SignInFailureDiagnosisTest, EveryLayerIsNamedAndTheInnermostCauseGivesTheCategory) {
  for (const auto& entry : diagnosisCases()) {
    const auto diagnosis = signInFailureDiagnosticText(entry.failure);
    EXPECT_EQ(diagnosis.text, entry.text) << entry.name;
    EXPECT_EQ(diagnosis.category, entry.category) << entry.name;
    EXPECT_FALSE(diagnosis.text.ends_with('\n')) << entry.name;
  }
}

TEST(SignInFailureDiagnosisTest, TheServerMessageIsRedactedAndNothingElse) {
  const auto text = apiErrorEvidenceText({1001, "token=sk-live-0123456789abcdef0123456789abcdef for someone@example.com"});
  EXPECT_TRUE(text.starts_with("API 1001 / credentialInvalid / Invalid Token 无效令牌\nServer message: ")) << text;
  EXPECT_EQ(text.find("sk-live-0123456789abcdef0123456789abcdef"), std::string::npos) << text;
  EXPECT_EQ(text.find("someone@example.com"), std::string::npos) << text;
}

TEST(SignInFailureDiagnosisTest, TitlesAndTheCopiedForm) {
  EXPECT_EQ(signInFailureCategoryTitleKey(Category::timeout), "home.signIn.failure.timeout");
  EXPECT_EQ(signInFailureCategoryTitleKey(Category::account), "home.signIn.failure.account");
  EXPECT_EQ(signInFailureDisplayText("Timed out", "", {Category::timeout, "authentication / callbackTimedOut"}),
            "Timed out\n\nauthentication / callbackTimedOut");
  EXPECT_EQ(signInFailureDisplayText("Not stored.", "Unlock the keyring.", {Category::credential, "credential / x"}),
            "Not stored.\nUnlock the keyring.\n\ncredential / x");
}

TEST(SignInFailureDiagnosisTest, AKeychainObstacleReachesTheDiagnosisThroughEveryLayerAndLeavesTheTextAsItWas) {
  using Obstacle = platform::KeychainObstacle;
  const Obstacle locked{Obstacle::Kind::keyringLocked, "Login"}, none{Obstacle::Kind::noDefaultKeyring, ""};
  const struct {
    CorvaneAccountServiceFailure failure;
    std::string text;
    platform::KeychainObstacle obstacle;
  } cases[] = {
      {Service::authentication(Auth::deviceIdentifier(CorvaneDeviceIdentifierFailure::keychainWriteFailed(-25291, none))),
       "authentication / device.keychainWriteFailed (-25291)", none},
      {Service::authentication(Auth::diagnosed(Auth::credentialSave(CorvaneCredentialFailure::keychainWriteFailed(-25308, locked)),
                                               CorvaneSignInDiagnostics{})),
       "authentication / credentialSave / keychainWriteFailed (-25308)\n\ncallback.channel=notReceived", locked},
      {Service::credential(CorvaneCredentialFailure::keychainReadFailed(-25308, locked)),
       "credential / keychainReadFailed (-25308)", locked},
  };
  for (const auto& c : cases) {
    const auto diagnosis = signInFailureDiagnosticText(c.failure);
    EXPECT_EQ(diagnosis.category, Category::credential) << c.text;
    EXPECT_EQ(diagnosis.text, c.text);
    EXPECT_EQ(diagnosis.keychainObstacle, c.obstacle) << c.text;
  }
}

}  // namespace
}  // namespace wayfern
