#include "app/account/vodidud_connection/macos_vodidud_credential_store.hpp"

#include <gtest/gtest.h>

#include "platform/keychain/private_secret_service.hpp"
#include "platform/keychain/secret_service_keychain.hpp"
#include "platform/keychain/vodidud_session_item.hpp"

namespace wayfern {
namespace {

using Failure = VodiDUDConnectionFailure;
using ConnectionCase = VodiDUDConnectionFailure::Case;
using Loaded = std::expected<VodiDUDCredential, VodiDUDConnectionFailure>;

// The item as the sign-in program writes it, in the test's own Secret Service.
class VodiDUDCredentialStoreTest : public ::testing::Test {
 protected:
  void store(const std::string& value) {
    ASSERT_EQ(platform::storeData(keychain_, platform::vodidudSessionItem(), std::string(platform::kVodidudSessionLabel),
                                  std::vector<std::uint8_t>(value.begin(), value.end())),
              platform::kKeychainSuccess);
  }
  void TearDown() override { (void)keychain_.remove(platform::vodidudSessionItem()); }

  platform::SecretServiceKeychain keychain_;
  MacOSVodiDUDCredentialStore credentials_{keychain_};
};

TEST_F(VodiDUDCredentialStoreTest, ReadsTheTokensOfTheStoredRecord) {
  EXPECT_EQ(credentials_.loadCredential(), Loaded(std::unexpected(Failure::of(ConnectionCase::credentialUnavailable))));
  const Loaded invalid = std::unexpected(Failure::of(ConnectionCase::credentialInvalid));
  const std::pair<std::string, Loaded> cases[] = {
      {R"({"tokens":{"access_token":"at","account_id":"acc","id_token":{"x":1}},"OPENAI_API_KEY":null,"last_refresh":3})",
       VodiDUDCredential{"at", "acc"}},
      {R"({"auth_mode":"chatgpt"})", invalid},
      {R"({"tokens":{"access_token":"at"}})", invalid},
      {R"({"tokens":{"access_token":"","account_id":"acc"}})", invalid},
      {R"({"tokens":{"access_token":"at","account_id":""}})", invalid},
      {R"({"tokens":{"access_token":7,"account_id":"acc"}})", invalid},
      {"not json", invalid},
  };
  for (const auto& [value, expected] : cases) {
    store(value);
    EXPECT_EQ(credentials_.loadCredential(), expected) << value;
  }
}

TEST_F(VodiDUDCredentialStoreTest, TakesAValueOfAtMost65536Bytes) {
  const std::string head = R"({"tokens":{"access_token":"at","account_id":"acc"},"padding":")";
  const std::string exact = head + std::string(65'536 - head.size() - 2, 'p') + "\"}";
  ASSERT_EQ(exact.size(), 65'536u);
  store(exact);
  EXPECT_EQ(credentials_.loadCredential(), Loaded(VodiDUDCredential{"at", "acc"}));
  store(head + std::string(65'537 - head.size() - 2, 'p') + "\"}");
  EXPECT_EQ(credentials_.loadCredential(), Loaded(std::unexpected(Failure::of(ConnectionCase::credentialInvalid))));
}

TEST_F(VodiDUDCredentialStoreTest, DeletingAMissingItemIsNotAnError) {
  store(R"({"tokens":{"access_token":"at","account_id":"acc"}})");
  EXPECT_EQ(credentials_.deleteCredential(), platform::kKeychainSuccess);
  EXPECT_EQ(credentials_.deleteCredential(), platform::kKeychainItemNotFound);
  EXPECT_EQ(credentials_.loadCredential(), Loaded(std::unexpected(Failure::of(ConnectionCase::credentialUnavailable))));
}

}  // namespace
}  // namespace wayfern
