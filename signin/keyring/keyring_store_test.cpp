#include "signin/keyring/keyring_store.hpp"

#include <gtest/gtest.h>

#include "platform/keychain/private_secret_service.hpp"
#include "platform/keychain/secret_service_keychain.hpp"
#include "signin/http/log_event.hpp"
#include "signin/keyring/keyring_entry.hpp"

namespace vaded_keyring_store {
namespace {

class KeyringStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = vaded_http_client::set_log_sink([this](const vaded_http_client::LogEvent& event) {
      EXPECT_EQ(event.target, "vaded_keyring_store");
      messages_.push_back(event.message);
    });
  }
  void TearDown() override {
    vaded_http_client::set_log_sink(previous_);
    keyring::set_default_credential_builder(nullptr);
  }

  std::vector<std::string> takeMessages() { return std::exchange(messages_, {}); }

  DefaultKeyringStore store_;
  std::vector<std::string> messages_;
  vaded_http_client::LogSink previous_;
};

TEST_F(KeyringStoreTest, SavesLoadsAndDeletesOneEntry) {
  EXPECT_EQ(store_.load("svc", "acct").value(), std::nullopt);
  EXPECT_EQ(takeMessages(), (std::vector<std::string>{"keyring.load start, service=svc, account=acct",
                                                       "keyring.load no entry, service=svc, account=acct"}));
  EXPECT_FALSE(store_.delete_entry("svc", "acct").value());
  EXPECT_EQ(takeMessages().back(), "keyring.delete no entry, service=svc, account=acct");

  ASSERT_TRUE(store_.save("svc", "acct", "secret-value"));
  EXPECT_EQ(store_.load("svc", "acct").value(), "secret-value");
  EXPECT_EQ(store_.load("svc", "other").value(), std::nullopt);
  ASSERT_TRUE(store_.save("svc", "acct", ""));
  EXPECT_EQ(store_.load("svc", "acct").value(), "");
  EXPECT_TRUE(store_.delete_entry("svc", "acct").value());
  EXPECT_EQ(store_.load("svc", "acct").value(), std::nullopt);

  const auto messages = takeMessages();
  EXPECT_EQ(messages.front(), "keyring.save start, service=svc, account=acct, value_len=12");
  EXPECT_NE(std::ranges::find(messages, "keyring.save start, service=svc, account=acct, value_len=0"), messages.end());
  for (const auto& message : messages) EXPECT_EQ(message.find("secret-value"), std::string::npos) << message;
}

TEST_F(KeyringStoreTest, ASecretThatIsNotUtf8FailsToLoad) {
  platform::SecretServiceKeychain keychain;
  ASSERT_EQ(keychain.add({"svc", "acct", ""}, "label", {0xff, 0xfe}), platform::kKeychainSuccess);
  auto loaded = store_.load("svc", "acct");
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().text(), "Data is not UTF-8 encoded");
  EXPECT_EQ(takeMessages().back(),
            "keyring.load error, service=svc, account=acct, error=Data is not UTF-8 encoded");
}

class RefusingBuilder final : public keyring::CredentialBuilder {
 public:
  std::expected<std::unique_ptr<keyring::Credential>, keyring::KeyringError> build(std::optional<std::string_view>,
                                                                                   std::string_view,
                                                                                   std::string_view) override {
    return std::unexpected(keyring::KeyringError::platform_failure("keychain_status_-50"));
  }
};

TEST_F(KeyringStoreTest, ARefusedEntryFailsEveryOperationAfterItsStartEvent) {
  keyring::set_default_credential_builder(std::make_shared<RefusingBuilder>());
  EXPECT_EQ(store_.load("svc", "acct").error().text(), "Platform secure storage failure: keychain_status_-50");
  EXPECT_EQ(store_.save("svc", "acct", "v").error().text(), "Platform secure storage failure: keychain_status_-50");
  EXPECT_EQ(store_.delete_entry("svc", "acct").error().text(), "Platform secure storage failure: keychain_status_-50");
  EXPECT_EQ(takeMessages(), (std::vector<std::string>{"keyring.load start, service=svc, account=acct",
                                                       "keyring.save start, service=svc, account=acct, value_len=1",
                                                       "keyring.delete start, service=svc, account=acct"}));
}

TEST(KeyringErrorTest, TextsOfEveryKind) {
  using keyring::KeyringError;
  EXPECT_EQ((KeyringError{KeyringError::Kind::NoStorageAccess, "locked", {}, 0, {}}).text(),
            "Couldn't access platform secure storage: locked");
  EXPECT_EQ(KeyringError::no_entry().text(), "No matching entry found in secure storage");
  EXPECT_EQ((KeyringError{KeyringError::Kind::TooLong, "service", {}, 255, {}}).text(),
            "Attribute 'service' is longer than platform limit of 255 chars");
  EXPECT_EQ((KeyringError{KeyringError::Kind::Invalid, "user", "empty", 0, {}}).text(), "Attribute user is invalid: empty");
  EXPECT_EQ((KeyringError{KeyringError::Kind::Ambiguous, "[a, b]", {}, 2, {}}).text(),
            "Entry is matched by 2 credentials: [a, b]");
}

}  // namespace
}  // namespace vaded_keyring_store
