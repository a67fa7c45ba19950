#include "signin/keychain/dursa_keychain.hpp"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include "platform/keychain/private_secret_service.hpp"
#include "platform/keychain/secret_service_keychain.hpp"
#include "platform/keychain/vodidud_session_item.hpp"
#include "signin/keyring/keyring_store.hpp"

namespace corvane_talvo_vodidud_login::keychain {
namespace {

class DursaKeychainTest : public ::testing::Test {
 protected:
  void SetUp() override { install_default_credential_builder(); }
  void TearDown() override { keyring::set_default_credential_builder(nullptr); }

  platform::SecretServiceKeychain keychain_;
  vaded_keyring_store::DefaultKeyringStore store_;
};

TEST_F(DursaKeychainTest, AcceptsOnlyTheStoredCredentialsEntries) {
  DursaKeychain builder(std::make_shared<platform::SecretServiceKeychain>());
  EXPECT_TRUE(builder.build(std::nullopt, "Vaded Auth", "cli|"));
  EXPECT_TRUE(builder.build(std::nullopt, "Vaded Auth", "cli|0123456789abcdef"));
  struct Refused {
    std::optional<std::string_view> target;
    std::string_view service;
    std::string_view user;
  };
  for (const Refused& entry : {Refused{std::nullopt, "Vaded Auth", "cli"}, Refused{std::nullopt, "Vaded Auth", "CLI|x"},
                               Refused{std::nullopt, "vaded auth", "cli|x"}, Refused{std::nullopt, "vaded", "secrets|x"},
                               Refused{"target", "Vaded Auth", "cli|x"}}) {
    auto built = builder.build(entry.target, entry.service, entry.user);
    ASSERT_FALSE(built) << entry.user;
    EXPECT_EQ(built.error().text(), "Platform secure storage failure: keychain_status_-50");
  }
}

TEST_F(DursaKeychainTest, EveryHomeSharesTheOneItem) {
  ASSERT_TRUE(store_.save("Vaded Auth", "cli|aaaaaaaaaaaaaaaa", "{\"tokens\":{}}"));
  EXPECT_EQ(store_.load("Vaded Auth", "cli|bbbbbbbbbbbbbbbb").value(), "{\"tokens\":{}}");
  const auto read = keychain_.copyData(platform::vodidudSessionItem());
  EXPECT_EQ(std::string(read.data.begin(), read.data.end()), "{\"tokens\":{}}");
  EXPECT_TRUE(store_.delete_entry("Vaded Auth", "cli|bbbbbbbbbbbbbbbb").value());
  EXPECT_EQ(store_.load("Vaded Auth", "cli|aaaaaaaaaaaaaaaa").value(), std::nullopt);
  EXPECT_FALSE(store_.delete_entry("Vaded Auth", "cli|aaaaaaaaaaaaaaaa").value());
}

TEST_F(DursaKeychainTest, ValuesAreOneTo65536Bytes) {
  ASSERT_TRUE(store_.save("Vaded Auth", "cli|x", std::string(65'536, 'a')));
  EXPECT_EQ(store_.load("Vaded Auth", "cli|x").value()->size(), 65'536u);
  for (const std::size_t size : {std::size_t{0}, std::size_t{65'537}}) {
    auto saved = store_.save("Vaded Auth", "cli|x", std::string(size, 'b'));
    ASSERT_FALSE(saved) << size;
    EXPECT_EQ(saved.error().text(), "Platform secure storage failure: keychain_status_-50");
  }
  EXPECT_EQ(store_.load("Vaded Auth", "cli|x").value()->size(), 65'536u);
}

TEST_F(DursaKeychainTest, ReadsWhatAnotherProgramStored) {
  const auto item = platform::vodidudSessionItem();
  ASSERT_EQ(keychain_.add(item, "by another program", std::vector<std::uint8_t>(65'537, 'a')), platform::kKeychainSuccess);
  EXPECT_EQ(store_.load("Vaded Auth", "cli|x").error().text(), "Platform secure storage failure: keychain_status_-25302");
  ASSERT_EQ(keychain_.updateData(item, {}), platform::kKeychainSuccess);
  EXPECT_EQ(store_.load("Vaded Auth", "cli|x").value(), "");
  ASSERT_EQ(keychain_.updateData(item, {0xc3}), platform::kKeychainSuccess);
  EXPECT_EQ(store_.load("Vaded Auth", "cli|x").error().text(), "Data is not UTF-8 encoded");
}

TEST_F(DursaKeychainTest, AnUpdateKeepsTheLabelOfTheFirstWrite) {
  ASSERT_TRUE(store_.save("Vaded Auth", "cli|x", "first"));
  ASSERT_TRUE(store_.save("Vaded Auth", "cli|x", "second"));
  EXPECT_EQ(store_.load("Vaded Auth", "cli|x").value(), "second");
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>("oauth-v1"));
  GList* items = secret_service_search_sync(service, nullptr, attributes, SECRET_SEARCH_ALL, nullptr, nullptr);
  ASSERT_EQ(g_list_length(items), 1u);
  gchar* label = secret_item_get_label(static_cast<SecretItem*>(items->data));
  EXPECT_STREQ(label, "Corvane Talvo VodiDUD Session");
  g_free(label);
  g_list_free_full(items, g_object_unref);
  g_hash_table_unref(attributes);
  g_object_unref(service);
}

}  // namespace
}  // namespace corvane_talvo_vodidud_login::keychain
