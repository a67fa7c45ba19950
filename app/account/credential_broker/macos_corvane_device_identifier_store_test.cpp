#include "app/account/credential_broker/macos_corvane_device_identifier_store.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "foundation/text/uuid.hpp"
#include "platform/keychain/private_secret_service.hpp"
#include "platform/keychain/secret_service_keychain.hpp"
#include "platform/keychain/secret_service_test_support.hpp"

// Against a private Secret Service, one per test (run_with_secret_service.sh).
namespace wayfern {
namespace {

const std::string kDeviceIdentifierAccount(kCorvaneDeviceIdentifierProductionAccount);
const platform::GenericPasswordItem kDeviceIdentifierItem{std::string(kCorvaneDeviceIdentifierKeychainService), kDeviceIdentifierAccount, ""};

std::vector<std::string> identifierItemLabels() {
  return platform::testing::labelsInSecretService(std::string(kCorvaneDeviceIdentifierKeychainService));
}

// The real keychain, except that another first call stores its identifier right after our first read.
class RacedKeychain final : public platform::GenericPasswordKeychain {
 public:
  explicit RacedKeychain(std::string othersIdentifier) : othersIdentifier_(std::move(othersIdentifier)) {}

  platform::KeychainRead copyData(const platform::GenericPasswordItem& item) override {
    auto read = real_.copyData(item);
    if (!raced_ && read.status == platform::kKeychainItemNotFound) {
      raced_ = true;
      real_.add(item, "the other caller", {othersIdentifier_.begin(), othersIdentifier_.end()});
    }
    return read;
  }
  platform::KeychainStatus updateData(const platform::GenericPasswordItem& item,
                                      const std::vector<std::uint8_t>& data) override {
    return real_.updateData(item, data);
  }
  platform::KeychainStatus add(const platform::GenericPasswordItem& item, const std::string& label,
                               const std::vector<std::uint8_t>& data) override {
    return real_.add(item, label, data);
  }
  platform::KeychainStatus remove(const platform::GenericPasswordItem& item) override { return real_.remove(item); }

 private:
  platform::SecretServiceKeychain real_;
  std::string othersIdentifier_;
  bool raced_ = false;
};

TEST(MacOSCorvaneDeviceIdentifierStoreTest, TheFirstCallStoresALowerCaseUUIDThatNeverChanges) {
  MacOSCorvaneDeviceIdentifierStore store(std::make_shared<platform::SecretServiceKeychain>(), kDeviceIdentifierAccount);
  const auto first = store.deviceIdentifier();
  ASSERT_TRUE(first.has_value());
  const auto parsed = foundation::Uuid::parse(*first);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*first, parsed->lowercaseText());
  EXPECT_EQ(store.deviceIdentifier(), first);
  MacOSCorvaneDeviceIdentifierStore again(std::make_shared<platform::SecretServiceKeychain>(), kDeviceIdentifierAccount);
  EXPECT_EQ(again.deviceIdentifier(), first);
  EXPECT_EQ(identifierItemLabels(), std::vector<std::string>{std::string(kCorvaneDeviceIdentifierKeychainLabel)});
}

TEST(MacOSCorvaneDeviceIdentifierStoreTest, AStoredValueIsReturnedAsStoredOrReportedAndKept) {
  const struct {
    const char* stored;
    std::expected<std::string, CorvaneDeviceIdentifierFailure> answer;
  } cases[] = {
      {"8F14E45F-CEEA-467F-A0E6-3B2C3C2E7A11", "8F14E45F-CEEA-467F-A0E6-3B2C3C2E7A11"},
      {"not-a-device-identifier", std::unexpected(CorvaneDeviceIdentifierFailure::keychainValueInvalid())},
      {"\xff\xfe", std::unexpected(CorvaneDeviceIdentifierFailure::keychainValueInvalid())},
  };
  auto keychain = std::make_shared<platform::SecretServiceKeychain>();
  MacOSCorvaneDeviceIdentifierStore store(keychain, kDeviceIdentifierAccount);
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.stored);
    const std::string stored = testCase.stored;
    ASSERT_EQ(platform::storeData(*keychain, kDeviceIdentifierItem, "seeded", {stored.begin(), stored.end()}),
              platform::kKeychainSuccess);
    EXPECT_EQ(store.deviceIdentifier(), testCase.answer);
    // A broken item is left as it was, never replaced.
    const auto read = keychain->copyData(kDeviceIdentifierItem);
    EXPECT_EQ(std::string(read.data.begin(), read.data.end()), stored);
  }
}

TEST(MacOSCorvaneDeviceIdentifierStoreTest, LosingTheFirstCallRaceAnswersTheWinnersIdentifier) {
  const std::string winner = foundation::Uuid::random().lowercaseText();
  MacOSCorvaneDeviceIdentifierStore store(std::make_shared<RacedKeychain>(winner), kDeviceIdentifierAccount);
  EXPECT_EQ(store.deviceIdentifier(), winner);
  EXPECT_EQ(identifierItemLabels(), std::vector<std::string>{"the other caller"});
}

TEST(MacOSCorvaneDeviceIdentifierStoreTest, ConcurrentFirstCallsAgreeOnOneItem) {
  std::expected<std::string, CorvaneDeviceIdentifierFailure> answers[4];
  {
    std::vector<std::jthread> callers;
    for (auto& answer : answers) {
      callers.emplace_back([&answer] {
        MacOSCorvaneDeviceIdentifierStore store(std::make_shared<platform::SecretServiceKeychain>(), kDeviceIdentifierAccount);
        answer = store.deviceIdentifier();
      });
    }
  }
  ASSERT_TRUE(answers[0].has_value());
  for (const auto& answer : answers) EXPECT_EQ(answer, answers[0]);
  EXPECT_EQ(identifierItemLabels().size(), 1u);
}

TEST(MacOSCorvaneDeviceIdentifierStoreTest, ALockedKeychainIsAReadFailure) {
  auto keychain = std::make_shared<platform::SecretServiceKeychain>();
  MacOSCorvaneDeviceIdentifierStore store(keychain, kDeviceIdentifierAccount);
  ASSERT_TRUE(store.deviceIdentifier().has_value());
  ASSERT_TRUE(platform::testing::lockDefaultSecretCollection());
  // The failure names the locked keyring, for the person's text.
  const platform::KeychainObstacle locked{platform::KeychainObstacle::Kind::keyringLocked, "Login"};
  EXPECT_EQ(store.deviceIdentifier(), std::unexpected(CorvaneDeviceIdentifierFailure::keychainReadFailed(
                                          platform::kKeychainInteractionNotAllowed, locked)));
}

}  // namespace
}  // namespace wayfern
