#include "app/home/account/corvane_account_failure_debug_text.hpp"

#include <gtest/gtest.h>

#include "app/shared_values/account/corvane_sign_in_diagnostics.hpp"

namespace wayfern {
namespace {

TEST(CorvaneAccountFailureDebugTextTest, EachLayerShowsItsQualifiedCaseAndItsValues) {
  using Service = CorvaneAccountServiceFailure;
  using Authentication = CorvaneAuthenticationFailure;
  struct DebugCase {
    Service failure;
    std::string text;
  };
  const DebugCase cases[] = {
      {Service::operationInProgress(CorvaneAccountOperation::refreshing),
       "Wayfern.CorvaneAccountServiceFailure.operationInProgress(Wayfern.CorvaneAccountOperation.refreshing)"},
      {Service::accountDetailsUnavailable(), "Wayfern.CorvaneAccountServiceFailure.accountDetailsUnavailable"},
      {Service::authentication(Authentication::diagnosed(Authentication::callbackCancelled(), CorvaneSignInDiagnostics{})),
       "Wayfern.CorvaneAccountServiceFailure.authentication(Wayfern.CorvaneAuthenticationFailure.diagnosed("
       "Wayfern.CorvaneAuthenticationFailure.callbackCancelled))"},
      {Service::authentication(Authentication::callbackSocketBindFailed(-98)),
       "Wayfern.CorvaneAccountServiceFailure.authentication(Wayfern.CorvaneAuthenticationFailure.callbackSocketBindFailed(-98))"},
      {Service::client(CorvaneClientFailure::transport(CorvaneResource::membership, 7)),
       "Wayfern.CorvaneAccountServiceFailure.client(Wayfern.CorvaneClientFailure.transport(Wayfern.CorvaneResource.membership, 7))"},
      // The server's message stays out; its business code is the value.
      {Service::credential(CorvaneCredentialFailure::refreshFailed(
           CorvaneClientFailure::apiRejected(CorvaneResource::refresh, CorvaneAPIErrorEvidence{1002, "token expired for a@b.c"}))),
       "Wayfern.CorvaneAccountServiceFailure.credential(Wayfern.CorvaneCredentialFailure.refreshFailed("
       "Wayfern.CorvaneClientFailure.apiRejected(Wayfern.CorvaneResource.refresh, 1002)))"},
      {Service::authentication(Authentication::deviceIdentifier(CorvaneDeviceIdentifierFailure::keychainReadFailed(-25300))),
       "Wayfern.CorvaneAccountServiceFailure.authentication(Wayfern.CorvaneAuthenticationFailure.deviceIdentifier("
       "Wayfern.CorvaneDeviceIdentifierFailure.keychainReadFailed(-25300)))"},
      {Service::signOut(CorvaneSignOutFailure::credentialDelete(CorvaneCredentialFailure::keychainWriteFailed(5))),
       "Wayfern.CorvaneAccountServiceFailure.signOut(Wayfern.CorvaneSignOutFailure.credentialDelete("
       "Wayfern.CorvaneCredentialFailure.keychainWriteFailed(5)))"},
  };
  for (const auto& c : cases) EXPECT_EQ(corvaneAccountFailureDebugText(c.failure), c.text);
}

TEST(CorvaneAccountFailureDebugTextTest, ARemoteSignOutFailureShowsItsCaseAndTheFailureUnderIt) {
  EXPECT_EQ(corvaneAccountFailureDebugText(
                CorvaneRemoteSignOutFailure::client(CorvaneClientFailure::rejected(CorvaneResource::signOut, 503, std::nullopt))),
            "Wayfern.CorvaneRemoteSignOutFailure.client(Wayfern.CorvaneClientFailure.rejected(Wayfern.CorvaneResource.signOut, 503))");
  EXPECT_EQ(corvaneAccountFailureDebugText(
                CorvaneRemoteSignOutFailure::credentialResolution(CorvaneCredentialFailure::keychainReadFailed(-25300))),
            "Wayfern.CorvaneRemoteSignOutFailure.credentialResolution(Wayfern.CorvaneCredentialFailure.keychainReadFailed(-25300))");
}

}  // namespace
}  // namespace wayfern
