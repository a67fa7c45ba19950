// The sign-in failure sheet's text when the keychain could not take the sign-in: the stores write to a
// real private Secret Service (run_with_secret_service.sh, one per test) whose default keyring is locked
// or gone, and the text names the keyring and what to do, above the unchanged diagnosis.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/account/credential_broker/macos_corvane_credential_store.hpp"
#include "app/account/credential_broker/macos_corvane_device_identifier_store.hpp"
#include "app/home/account/home_sign_in_failure_sheet_model.hpp"
#include "platform/keychain/private_secret_service.hpp"
#include "platform/keychain/secret_service_keychain.hpp"
#include "platform/keychain/secret_service_test_support.hpp"

namespace wayfern {
namespace {

constexpr const char* kTitle = "The sign-in could not be stored on this computer.\n";

// The failures of the sign-in's two keychain writes: the device identifier, then the credential.
std::vector<HomeAccountSignInFailure> keychainWriteFailures() {
  const auto keychain = std::make_shared<platform::SecretServiceKeychain>();
  MacOSCorvaneDeviceIdentifierStore devices(keychain, std::string(kCorvaneDeviceIdentifierProductionAccount));
  MacOSCorvaneCredentialStore credentials(keychain, std::string(kCorvaneCredentialProductionAccount));
  auto device = devices.deviceIdentifier();
  auto saved = credentials.saveCredential({"access-token-0123456789", 1'900'000'000, "refresh-token-0123456789",
                                           1'950'000'000});
  EXPECT_FALSE(device);
  EXPECT_FALSE(saved);
  if (device || saved) return {};
  return {{CorvaneAccountServiceFailure::authentication(CorvaneAuthenticationFailure::deviceIdentifier(device.error()))},
          {CorvaneAccountServiceFailure::authentication(CorvaneAuthenticationFailure::credentialSave(saved.error()))}};
}

// Each write's text: the title, the advice, then the diagnosis with the keychain's stable status.
void expectAdviceAbove(const std::string& advice, const std::string& deviceDiagnosis, const std::string& credentialDiagnosis) {
  std::vector<std::string> shown;
  for (const auto& failure : keychainWriteFailures()) {
    shown.push_back(homeSignInFailureDisplayText(failure, WayfernLanguage::english));
  }
  const std::string above = kTitle + advice + "\n\n";
  EXPECT_EQ(shown, (std::vector<std::string>{above + deviceDiagnosis, above + credentialDiagnosis}));
}

TEST(HomeSignInKeychainFailureTest, ALockedDefaultKeyringIsNamedWithHowToUnlockIt) {
  ASSERT_TRUE(platform::testing::lockDefaultSecretCollection());
  expectAdviceAbove("The keyring “Login” is locked: unlock it in the Passwords and Keys application, then sign in again.",
                    "authentication / device.keychainWriteFailed (-25308)",
                    "authentication / credentialSave / keychainWriteFailed (-25308)");
}

TEST(HomeSignInKeychainFailureTest, AMissingDefaultKeyringAsksForOne) {
  ASSERT_TRUE(platform::testing::removeDefaultSecretAlias());
  expectAdviceAbove("There is no default keyring: create one in the Passwords and Keys application, then sign in again.",
                    "authentication / device.keychainWriteFailed (-25291)",
                    "authentication / credentialSave / keychainWriteFailed (-25291)");
}

TEST(HomeSignInKeychainFailureTest, WithoutASecretServiceTheTextSaysToStartTheKeyring) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  expectAdviceAbove("No keyring service answers in this desktop session: start the desktop's keyring, then sign in again.",
                    "authentication / device.keychainReadFailed (-25291)",
                    "authentication / credentialSave / keychainWriteFailed (-25291)");
}

}  // namespace
}  // namespace wayfern
