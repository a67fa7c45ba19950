#include "app/account/credential_broker/macos_corvane_credential_store.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/keychain/private_secret_service.hpp"
#include "platform/keychain/secret_service_keychain.hpp"
#include "platform/keychain/secret_service_test_support.hpp"

// Against a private Secret Service, one per test (run_with_secret_service.sh).
namespace wayfern {
namespace {

const std::string kCredentialAccount(kCorvaneCredentialProductionAccount);
const CorvaneCredential kCredential{"access-token-0123456789", 1'900'000'000, "refresh-token-0123456789",
                                    1'950'000'000};

class MacOSCorvaneCredentialStoreTest : public ::testing::Test {
 protected:
  // Puts raw bytes into the store's item, as a damaged or foreign writer would.
  void storeRaw(const std::string& value) {
    const platform::GenericPasswordItem item{std::string(kCorvaneCredentialKeychainService), kCredentialAccount, ""};
    ASSERT_EQ(platform::storeData(*keychain_, item, "raw", {value.begin(), value.end()}), platform::kKeychainSuccess);
  }

  std::shared_ptr<platform::SecretServiceKeychain> keychain_ = std::make_shared<platform::SecretServiceKeychain>();
  MacOSCorvaneCredentialStore store_{keychain_, kCredentialAccount};
};

TEST_F(MacOSCorvaneCredentialStoreTest, SavesLoadsReplacesAndDeletesTheOneItem) {
  EXPECT_EQ(store_.loadCredential(), std::unexpected(CorvaneCredentialFailure::unavailable()));
  EXPECT_TRUE(store_.deleteCredential());

  ASSERT_TRUE(store_.saveCredential(kCredential));
  EXPECT_EQ(store_.loadCredential(), kCredential);
  const CorvaneCredential accessOnly{"another-access-token", std::nullopt, std::nullopt, std::nullopt};
  ASSERT_TRUE(store_.saveCredential(accessOnly));
  EXPECT_EQ(store_.loadCredential(), accessOnly);
  // Replaced in place: still one item, with the label it was added with.
  EXPECT_EQ(platform::testing::labelsInSecretService(std::string(kCorvaneCredentialKeychainService)),
            std::vector<std::string>{std::string(kCorvaneCredentialKeychainLabel)});

  // Another account is another item.
  MacOSCorvaneCredentialStore other(keychain_, "native-v1-development");
  EXPECT_EQ(other.loadCredential(), std::unexpected(CorvaneCredentialFailure::unavailable()));

  ASSERT_TRUE(store_.deleteCredential());
  EXPECT_EQ(store_.loadCredential(), std::unexpected(CorvaneCredentialFailure::unavailable()));
}

TEST_F(MacOSCorvaneCredentialStoreTest, ADamagedItemIsReportedAndNotRead) {
  const struct {
    const char* value;
    CorvaneCredentialFailure failure;
  } cases[] = {
      {"not json", CorvaneCredentialFailure::keychainValueInvalid()},
      {"{\"refreshToken\":\"refresh-token-0123456789\"}", CorvaneCredentialFailure::keychainValueInvalid()},
      {"{\"accessToken\":\"short\"}",
       CorvaneCredentialFailure::invalid(
           CorvaneCredentialValidationFailure::tokenLengthInvalid(CorvaneCredentialTokenField::accessToken))},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.value);
    storeRaw(testCase.value);
    EXPECT_EQ(store_.loadCredential(), std::unexpected(testCase.failure));
  }
}

TEST_F(MacOSCorvaneCredentialStoreTest, AnInvalidCredentialIsNeverWritten) {
  const CorvaneCredential incomplete{"access-token-0123456789", std::nullopt, "refresh-token-0123456789", std::nullopt};
  EXPECT_EQ(store_.saveCredential(incomplete),
            std::unexpected(CorvaneCredentialFailure::invalid(CorvaneCredentialValidationFailure::refreshFieldsIncomplete())));
  EXPECT_TRUE(platform::testing::labelsInSecretService(std::string(kCorvaneCredentialKeychainService)).empty());
}

TEST_F(MacOSCorvaneCredentialStoreTest, ALockedKeychainFailsWithItsStatusAndNamesTheKeyring) {
  ASSERT_TRUE(store_.saveCredential(kCredential));
  ASSERT_TRUE(platform::testing::lockDefaultSecretCollection());
  const platform::KeychainObstacle locked{platform::KeychainObstacle::Kind::keyringLocked, "Login"};
  EXPECT_EQ(store_.loadCredential(),
            std::unexpected(CorvaneCredentialFailure::keychainReadFailed(platform::kKeychainInteractionNotAllowed, locked)));
  EXPECT_EQ(store_.saveCredential(kCredential),
            std::unexpected(CorvaneCredentialFailure::keychainWriteFailed(platform::kKeychainInteractionNotAllowed, locked)));
  EXPECT_EQ(store_.deleteCredential(),
            std::unexpected(CorvaneCredentialFailure::keychainWriteFailed(platform::kKeychainInteractionNotAllowed, locked)));
}

TEST(MacOSCorvaneCredentialStoreWithoutSecretService, FailsAndTriesNoOtherPlace) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  MacOSCorvaneCredentialStore store(std::make_shared<platform::SecretServiceKeychain>(), kCredentialAccount);
  const platform::KeychainObstacle missing{platform::KeychainObstacle::Kind::serviceMissing, ""};
  EXPECT_EQ(store.loadCredential(),
            std::unexpected(CorvaneCredentialFailure::keychainReadFailed(platform::kKeychainNotAvailable, missing)));
  EXPECT_EQ(store.saveCredential(kCredential),
            std::unexpected(CorvaneCredentialFailure::keychainWriteFailed(platform::kKeychainNotAvailable, missing)));
}

}  // namespace
}  // namespace wayfern
