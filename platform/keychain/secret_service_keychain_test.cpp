#include "platform/keychain/secret_service_keychain.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/keychain/private_secret_service.hpp"
#include "platform/keychain/secret_service_test_support.hpp"

// These tests run against a private Secret Service (run_with_secret_service.sh), one per test.
namespace platform {
namespace {

const GenericPasswordItem kItem{"ai.corvane.talvo.test-session", "oauth-v1", "TEAMID1234.ai.corvane.talvo"};

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<std::string> labelsInService() { return testing::labelsInSecretService(kItem.service); }

TEST(SecretServiceKeychainTest, AddsReadsUpdatesAndRemovesOneItem) {
  SecretServiceKeychain keychain;
  EXPECT_EQ(keychain.copyData(kItem).status, kKeychainItemNotFound);
  EXPECT_EQ(keychain.updateData(kItem, bytes("x")), kKeychainItemNotFound);
  EXPECT_EQ(keychain.remove(kItem), kKeychainItemNotFound);

  const std::vector<std::uint8_t> binary{0x00, 0xff, 0x80, 0x7b};
  ASSERT_EQ(keychain.add(kItem, "First Label", binary), kKeychainSuccess);
  EXPECT_EQ(keychain.add(kItem, "Second Label", bytes("other")), kKeychainDuplicateItem);
  KeychainRead read = keychain.copyData(kItem);
  EXPECT_EQ(read.status, kKeychainSuccess);
  EXPECT_EQ(read.data, binary);

  ASSERT_EQ(keychain.updateData(kItem, bytes("{\"tokens\":{}}")), kKeychainSuccess);
  EXPECT_EQ(keychain.copyData(kItem).data, bytes("{\"tokens\":{}}"));
  EXPECT_EQ(labelsInService(), std::vector<std::string>{"First Label"});

  EXPECT_EQ(keychain.remove(kItem), kKeychainSuccess);
  EXPECT_EQ(keychain.copyData(kItem).status, kKeychainItemNotFound);
  EXPECT_TRUE(labelsInService().empty());
}

TEST(SecretServiceKeychainTest, ItemsDifferByEveryAttribute) {
  SecretServiceKeychain keychain;
  ASSERT_EQ(keychain.add(kItem, "label", bytes("one")), kKeychainSuccess);
  const GenericPasswordItem others[] = {
      {kItem.service + "-other", kItem.account, kItem.accessGroup},
      {kItem.service, kItem.account + "-other", kItem.accessGroup},
      {kItem.service, kItem.account, kItem.accessGroup + "-other"},
  };
  for (const auto& other : others) EXPECT_EQ(keychain.copyData(other).status, kKeychainItemNotFound);
}

TEST(SecretServiceKeychainTest, ALockedKeyringIsNeverReadAsMissing) {
  SecretServiceKeychain keychain;
  ASSERT_EQ(keychain.add(kItem, "label", bytes("value")), kKeychainSuccess);
  ASSERT_TRUE(testing::lockDefaultSecretCollection());
  EXPECT_EQ(keychain.copyData(kItem).status, kKeychainInteractionNotAllowed);
  EXPECT_EQ(keychain.updateData(kItem, bytes("new")), kKeychainInteractionNotAllowed);
  EXPECT_EQ(keychain.remove(kItem), kKeychainInteractionNotAllowed);
  GenericPasswordItem fresh = kItem;
  fresh.account = "another";
  EXPECT_EQ(keychain.add(fresh, "label", bytes("value")), kKeychainInteractionNotAllowed);
}

TEST(SecretServiceKeychainTest, AUsableKeyringHasNoObstacle) {
  SecretServiceKeychain keychain;
  EXPECT_EQ(keychain.obstacle(kItem), std::nullopt);
  ASSERT_EQ(keychain.add(kItem, "label", bytes("value")), kKeychainSuccess);
  EXPECT_EQ(keychain.obstacle(kItem), std::nullopt);
}

// A locked default keyring stops an update of an item kept in it and an add of a new one alike.
void expectTheLockedKeyringNamed(bool itemStored) {
  SecretServiceKeychain keychain;
  if (itemStored) {
    ASSERT_EQ(keychain.add(kItem, "label", bytes("value")), kKeychainSuccess);
  }
  ASSERT_TRUE(testing::lockDefaultSecretCollection());
  const auto status = itemStored ? keychain.updateData(kItem, bytes("new")) : keychain.add(kItem, "label", bytes("value"));
  ASSERT_EQ(status, kKeychainInteractionNotAllowed);
  EXPECT_EQ(obstacleBehind(keychain, kItem, status), (KeychainObstacle{KeychainObstacle::Kind::keyringLocked, "Login"}));
}

TEST(SecretServiceKeychainTest, ALockedKeyringHoldingTheItemIsNamedAsTheObstacle) { expectTheLockedKeyringNamed(true); }

TEST(SecretServiceKeychainTest, ALockedDefaultKeyringIsNamedAsTheObstacleOfAnAdd) { expectTheLockedKeyringNamed(false); }

TEST(SecretServiceKeychainTest, AServiceWithoutADefaultKeyringSaysSo) {
  SecretServiceKeychain keychain;
  ASSERT_TRUE(testing::removeDefaultSecretAlias());
  const auto status = keychain.add(kItem, "label", bytes("value"));
  EXPECT_EQ(status, kKeychainNotAvailable);
  EXPECT_EQ(obstacleBehind(keychain, kItem, status), (KeychainObstacle{KeychainObstacle::Kind::noDefaultKeyring, ""}));
}

TEST(SecretServiceKeychainTest, WithoutASecretServiceNothingIsAvailable) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  SecretServiceKeychain keychain;
  EXPECT_EQ(keychain.copyData(kItem).status, kKeychainNotAvailable);
  EXPECT_EQ(keychain.add(kItem, "label", bytes("value")), kKeychainNotAvailable);
  EXPECT_EQ(keychain.obstacle(kItem), (KeychainObstacle{KeychainObstacle::Kind::serviceMissing, ""}));
}

}  // namespace
}  // namespace platform
