#include "signin/credentials/auth_storage.hpp"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include "foundation/crypto/sha256.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/keychain/private_secret_service.hpp"
#include "signin/credentials/file_auth_storage.hpp"
#include "signin/credentials/keyring_auth_storage.hpp"
#include "signin/credentials/secrets_keyring_auth_storage.hpp"
#include "signin/credentials/test_jwt.hpp"
#include "signin/http/log_event.hpp"
#include "signin/keychain/dursa_keychain.hpp"

namespace vaded_login::auth::storage {
namespace {

using foundation::testing::permissionBits;
using foundation::testing::readTestFile;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;

AuthDotJson recordFor(std::string_view account) {
  AuthDotJson record;
  record.auth_mode = vaded_protocol::auth::AuthMode::vodidud;
  record.tokens = token_data::TokenData{*token_data::parse_vodidud_jwt_claims(testing::id_token_for(account)), "access",
                                        "refresh", std::string(account)};
  record.last_refresh = utc_now();
  return record;
}

class StorageWarnings {
 public:
  StorageWarnings() {
    previous_ = vaded_http_client::set_log_sink([this](const vaded_http_client::LogEvent& event) {
      if (event.target == "vaded_login::auth::storage") messages.push_back(event.message);
    });
  }
  ~StorageWarnings() { vaded_http_client::set_log_sink(previous_); }
  std::vector<std::string> messages;

 private:
  vaded_http_client::LogSink previous_;
};

void lockDefaultCollection() {
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, nullptr);
  SecretCollection* collection =
      secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, nullptr);
  GList* objects = g_list_append(nullptr, collection);
  secret_service_lock_sync(service, objects, nullptr, nullptr, nullptr);
  g_list_free(objects);
  g_object_unref(collection);
  g_object_unref(service);
}

TEST(AuthStorageTest, TheStoreKeyNamesTheCanonicalHome) {
  TemporaryDirectory directory;
  const auto home = directory.path() / "home";
  std::filesystem::create_directories(home / "inner");
  std::filesystem::create_directory_symlink(home, directory.path() / "link");
  const std::string key = compute_store_key(home);
  EXPECT_EQ(key.size(), 20u);
  EXPECT_EQ(key, "cli|" + foundation::sha256Hex(std::filesystem::canonical(home).string()).substr(0, 16));
  EXPECT_EQ(compute_store_key(directory.path() / "link"), key);
  EXPECT_EQ(compute_store_key(home / "inner" / ".."), key);
  const auto missing = directory.path() / "missing" / "..";
  EXPECT_EQ(compute_store_key(missing), "cli|" + foundation::sha256Hex(missing.string()).substr(0, 16));
}

TEST(AuthStorageTest, TheFileIsReplacedAtomicallyAndNeverWiderThan0600) {
  TemporaryDirectory directory;
  const auto home = directory.path() / "new-home";
  FileAuthStorage storage(home);
  EXPECT_EQ(storage.load().value(), std::nullopt);
  const AuthDotJson record = recordFor("acct-1");
  ASSERT_TRUE(storage.save(record));
  EXPECT_EQ(permissionBits(home / "auth.json"), 0600u);
  EXPECT_EQ(readTestFile(home / "auth.json"), write_auth_dot_json_indented(record));
  EXPECT_EQ(storage.load().value(), record);

  std::filesystem::permissions(home / "auth.json", std::filesystem::perms(0644));
  ASSERT_TRUE(storage.save(recordFor("acct-2")));
  EXPECT_EQ(permissionBits(home / "auth.json"), 0600u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home), std::filesystem::directory_iterator()), 1);
  EXPECT_EQ(storage.load().value()->tokens->account_id, "acct-2");
  EXPECT_EQ(storage.debug_text(), "FileAuthStorage { vaded_home: \"" + home.string() + "\" }");
}

TEST(AuthStorageTest, UnreadableFilesAreInvalidData) {
  TemporaryDirectory directory;
  FileAuthStorage storage(directory.path());
  for (std::string_view content : {std::string_view(""), std::string_view("{\"tokens\":"), std::string_view("\xff")}) {
    writeTestFile(directory.path() / "auth.json", content);
    auto loaded = storage.load();
    ASSERT_FALSE(loaded) << content;
    EXPECT_EQ(loaded.error().kind, IoError::Kind::InvalidData) << content;
  }
}

TEST(AuthStorageTest, TheKeyringRecordReplacesTheFallbackFile) {
  TemporaryDirectory directory;
  const auto home = directory.path();
  const auto storage = create_auth_storage(home, AuthStoreMode::Keyring, false);
  writeTestFile(home / "auth.json", write_auth_dot_json_indented(recordFor("from-file")));
  EXPECT_EQ(storage->load().value(), std::nullopt);
  EXPECT_TRUE(storage->delete_record().value());
  EXPECT_FALSE(storage->delete_record().value());

  writeTestFile(home / "auth.json", "{}");
  ASSERT_TRUE(storage->save(recordFor("acct-1")));
  EXPECT_FALSE(std::filesystem::exists(home / "auth.json"));
  EXPECT_EQ(storage->load().value()->tokens->account_id, "acct-1");
  EXPECT_TRUE(storage->delete_record().value());
  EXPECT_EQ(storage->load().value(), std::nullopt);
  EXPECT_EQ(storage->debug_text(),
            "DirectKeyringAuthStorage { vaded_home: \"" + home.string() + "\", keyring_store: DefaultKeyringStore }");
}

TEST(AuthStorageTest, AFallbackFileThatCannotBeRemovedOnlyWarns) {
  TemporaryDirectory directory;
  writeTestFile(directory.path() / "auth.json" / "occupied", "x");
  StorageWarnings warnings;
  ASSERT_TRUE(create_auth_storage(directory.path(), AuthStoreMode::Keyring, false)->save(recordFor("acct-1")));
  ASSERT_EQ(warnings.messages.size(), 1u);
  EXPECT_TRUE(warnings.messages[0].starts_with("failed to remove CLI auth fallback file: ")) << warnings.messages[0];
}

TEST(AuthStorageTest, TheProgramsKeychainHoldsTheCompactRecord) {
  corvane_talvo_vodidud_login::keychain::install_default_credential_builder();
  TemporaryDirectory directory;
  const AuthDotJson record = recordFor("acct-1");
  ASSERT_TRUE(create_auth_storage(directory.path() / "a", AuthStoreMode::Keyring, false)->save(record));
  EXPECT_EQ(create_auth_storage(directory.path() / "b", AuthStoreMode::Keyring, false)->load().value(), record);
  vaded_keyring_store::DefaultKeyringStore store;
  EXPECT_EQ(store.load("Vaded Auth", "cli|anything").value(), write_auth_dot_json_compact(record));
  keyring::set_default_credential_builder(nullptr);
}

TEST(AuthStorageTest, AutoReadsAnOlderFileButNeverWritesOneAndDeletesEveryCopy) {
  TemporaryDirectory directory;
  const auto storage = create_auth_storage(directory.path(), AuthStoreMode::Auto, false);
  writeTestFile(directory.path() / "auth.json", write_auth_dot_json_indented(recordFor("from-file")));
  StorageWarnings warnings;
  EXPECT_EQ(storage->load().value()->tokens->account_id, "from-file");
  EXPECT_TRUE(warnings.messages.empty());

  ASSERT_TRUE(create_keyring_auth_storage(directory.path(), std::make_shared<vaded_keyring_store::DefaultKeyringStore>(),
                                          false)
                  ->save(recordFor("in-keyring")));
  EXPECT_EQ(storage->load().value()->tokens->account_id, "in-keyring");
  writeTestFile(directory.path() / "auth.json", write_auth_dot_json_indented(recordFor("from-file")));
  lockDefaultCollection();
  EXPECT_EQ(storage->load().value()->tokens->account_id, "from-file");
  const auto saved = storage->save(recordFor("never-in-clear-text"));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message,
            "failed to write OAuth tokens to keyring: Platform secure storage failure: keychain_status_-25308");
  EXPECT_EQ(FileAuthStorage(directory.path()).load().value()->tokens->account_id, "from-file");
  EXPECT_EQ(warnings.messages,
            (std::vector<std::string>{"failed to load CLI auth from keyring, falling back to file storage: failed to load "
                                      "CLI auth from keyring: Platform secure storage failure: keychain_status_-25308",
                                      "failed to write OAuth tokens to keyring: Platform secure storage failure: "
                                      "keychain_status_-25308"}));

  // The keyring's failure is reported, but the file is gone, so the sign-out does not bring its tokens back.
  EXPECT_FALSE(storage->delete_record());
  EXPECT_FALSE(std::filesystem::exists(directory.path() / "auth.json"));
  EXPECT_EQ(storage->load().value(), std::nullopt);
}

TEST(AuthStorageTest, EphemeralRecordsAreSharedPerHome) {
  TemporaryDirectory directory;
  const auto first = create_auth_storage(directory.path() / "one", AuthStoreMode::Ephemeral, true);
  const auto same = create_auth_storage(directory.path() / "one", AuthStoreMode::Ephemeral, false);
  const auto other = create_auth_storage(directory.path() / "two", AuthStoreMode::Ephemeral, false);
  ASSERT_TRUE(first->save(recordFor("acct-1")));
  EXPECT_EQ(same->load().value()->tokens->account_id, "acct-1");
  EXPECT_EQ(other->load().value(), std::nullopt);
  EXPECT_TRUE(same->delete_record().value());
  EXPECT_FALSE(first->delete_record().value());
}

TEST(AuthStorageTest, TheEncryptedModeKeepsTheRecordInTheSecretsFile) {
  TemporaryDirectory directory;
  const auto home = directory.path();
  const auto storage =
      std::make_shared<SecretsKeyringAuthStorage>(home, std::make_shared<vaded_keyring_store::DefaultKeyringStore>(), 10);
  writeTestFile(home / "auth.json", "{}");
  const AuthDotJson record = recordFor("acct-1");
  ASSERT_TRUE(storage->save(record));
  EXPECT_FALSE(std::filesystem::exists(home / "auth.json"));
  EXPECT_TRUE(std::filesystem::exists(home / "secrets" / "vaded_auth.age"));
  EXPECT_EQ(readTestFile(home / "secrets" / "vaded_auth.age").find("acct-1"), std::string::npos);
  EXPECT_EQ(storage->load().value(), record);
  EXPECT_TRUE(storage->delete_record().value());
  EXPECT_EQ(storage->load().value(), std::nullopt);
  EXPECT_FALSE(storage->delete_record().value());
  EXPECT_EQ(storage->debug_text(), "SecretsKeyringAuthStorage { vaded_home: \"" + home.string() + "\", .. }");
}

TEST(AuthStorageTest, TheProgramsKeychainRefusesTheSecretsPassphrase) {
  corvane_talvo_vodidud_login::keychain::install_default_credential_builder();
  TemporaryDirectory directory;
  const auto storage = create_auth_storage(directory.path(), AuthStoreMode::Keyring, true);
  auto saved = storage->save(recordFor("acct-1"));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message, "failed to write OAuth tokens to encrypted auth storage: failed to load secrets key "
                                   "from keyring for " +
                                       vaded_secrets::compute_keyring_account(directory.path(),
                                                                              vaded_secrets::SecretsFileKind::VadedAuth));
  EXPECT_EQ(storage->load().value(), std::nullopt);
  keyring::set_default_credential_builder(nullptr);
}

}  // namespace
}  // namespace vaded_login::auth::storage
