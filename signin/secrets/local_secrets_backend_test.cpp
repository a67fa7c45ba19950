#include "foundation/testing/build_paths.hpp"
#include "signin/secrets/local_secrets_backend.hpp"

#include <gtest/gtest.h>

#include "foundation/testing/temporary_directory.hpp"
#include "platform/keychain/private_secret_service.hpp"
#include "signin/http/log_event.hpp"

namespace vaded_secrets {
namespace {

using foundation::testing::readTestFile;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;

// Tests derive keys with a small scrypt work factor; the format is the same.
constexpr int kTestLogN = 10;

SecretName name(std::string_view text) { return *SecretName::create(text); }

class LocalSecretsBackendTest : public ::testing::Test {
 protected:
  LocalSecretsBackend backend(SecretsFileKind kind = SecretsFileKind::Local) const {
    return LocalSecretsBackend(directory_.path(), keyring_, kind, kTestLogN);
  }
  std::optional<std::string> storedPassphrase(SecretsFileKind kind = SecretsFileKind::Local) const {
    return keyring_->load("vaded", compute_keyring_account(directory_.path(), kind)).value();
  }

  TemporaryDirectory directory_;
  std::shared_ptr<const vaded_keyring_store::KeyringStore> keyring_ =
      std::make_shared<vaded_keyring_store::DefaultKeyringStore>();
};

TEST(AgePassphraseEncryptionTest, RoundTripsEveryChunkBoundary) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65'536}, std::size_t{65'537},
                                 std::size_t{200'000}}) {
    const std::string plaintext(size, 'x');
    auto file = age_encrypt_with_passphrase(plaintext, "pass phrase", kTestLogN);
    ASSERT_TRUE(file) << size;
    EXPECT_TRUE(file->starts_with("age-encryption.org/v1\n-> scrypt ")) << size;
    EXPECT_EQ(age_decrypt_with_passphrase(*file, "pass phrase").value(), plaintext) << size;
  }
}

TEST(AgePassphraseEncryptionTest, RefusesWrongPassphrasesDamageAndExcessiveWork) {
  const std::string file = *age_encrypt_with_passphrase("secret text", "right", kTestLogN);
  EXPECT_FALSE(age_decrypt_with_passphrase(file, "wrong"));
  std::string damagedPayload = file;
  damagedPayload.back() ^= 1;
  EXPECT_FALSE(age_decrypt_with_passphrase(damagedPayload, "right"));
  std::string damagedHeader = file;
  damagedHeader[file.find("--- ") + 5] ^= 1;
  EXPECT_FALSE(age_decrypt_with_passphrase(damagedHeader, "right"));
  EXPECT_FALSE(age_decrypt_with_passphrase(file, "right", kTestLogN - 1));
  EXPECT_FALSE(age_decrypt_with_passphrase(file.substr(0, file.size() - 1), "right"));
  EXPECT_FALSE(age_decrypt_with_passphrase("not an age file", "right"));
}

// Made once with the age command-line tool (1.1.1): age -p, passphrase "correct horse battery".
TEST(AgePassphraseEncryptionTest, ReadsAFileOfTheAgeTool) {
  const std::string file = readTestFile(std::filesystem::path(foundation::testing::buildPath("CT_SECRETS_TESTDATA")) /
                                        "made_by_age_cli.age");
  EXPECT_EQ(age_decrypt_with_passphrase(file, "correct horse battery").value(),
            R"({"version":1,"secrets":{"global/FIXTURE":"made by age"}})");
}

TEST(SecretNameTest, NamesAndScopesAreCheckedAndTrimmed) {
  EXPECT_EQ(SecretName::create("  VADED_AUTH_2 ")->text(), "VADED_AUTH_2");
  for (const char* bad : {"lower", "WITH-HYPHEN", "\xc3\x89T\xc3\x89"}) {
    EXPECT_EQ(SecretName::create(bad).error().text(), "secret name must contain only A-Z, 0-9, or _") << bad;
  }
  for (const char* empty : {"", " \t "}) {
    EXPECT_EQ(SecretName::create(empty).error().text(), "secret name must not be empty");
  }
  EXPECT_EQ(environment_scope("  ").error().text(), "environment id must not be empty");
  EXPECT_EQ(canonical_key(*environment_scope(" prod "), name("KEY")), "env/prod/KEY");
  EXPECT_EQ(canonical_key(GlobalScope{}, name("KEY")), "global/KEY");
}

TEST_F(LocalSecretsBackendTest, AMissingFileIsEmptyAndTouchesNothing) {
  const auto secrets = backend();
  EXPECT_EQ(secrets.get(GlobalScope{}, name("A")).value(), std::nullopt);
  EXPECT_TRUE(secrets.list(std::nullopt).value().empty());
  EXPECT_FALSE(secrets.delete_secret(GlobalScope{}, name("A")).value());
  EXPECT_EQ(storedPassphrase(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(directory_.path() / "secrets"));
}

TEST_F(LocalSecretsBackendTest, TheFirstSetCreatesThePassphraseAndTheFile) {
  const auto secrets = backend();
  EXPECT_EQ(secrets.set(GlobalScope{}, name("A"), "").error().text(), "secret value must not be empty");
  EXPECT_EQ(storedPassphrase(), std::nullopt);
  ASSERT_TRUE(secrets.set(GlobalScope{}, name("A"), " "));
  ASSERT_TRUE(secrets.set(*environment_scope("dev"), name("B"), "value-b"));
  const auto passphrase = storedPassphrase();
  ASSERT_TRUE(passphrase);
  EXPECT_EQ(passphrase->size(), 44u);
  EXPECT_TRUE(passphrase->ends_with("=") && !passphrase->ends_with("=="));
  EXPECT_EQ(readTestFile(secrets.secrets_path()).find("value-b"), std::string::npos);
  EXPECT_EQ(secrets.get(GlobalScope{}, name("A")).value(), " ");
  EXPECT_EQ(secrets.list(std::nullopt).value(),
            (std::vector<SecretListEntry>{{EnvironmentScope{"dev"}, name("B")}, {GlobalScope{}, name("A")}}));
  EXPECT_EQ(secrets.list(SecretScope(GlobalScope{})).value(), (std::vector<SecretListEntry>{{GlobalScope{}, name("A")}}));
  EXPECT_TRUE(secrets.delete_secret(GlobalScope{}, name("A")).value());
  EXPECT_EQ(secrets.get(GlobalScope{}, name("A")).value(), std::nullopt);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory_.path() / "secrets"),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(LocalSecretsBackendTest, InvalidKeysAreSkippedAndKept) {
  const auto secrets = backend();
  SecretsFile file;
  file.version = 0;
  for (const char* key : {"env/a/b/C", "global/x/Y", "other/Z", "global/lower", "env/ /K", "global/OK"}) {
    file.secrets.emplace(key, "v");
  }
  ASSERT_TRUE(secrets.save_file(file));
  std::vector<std::string> warnings;
  const auto previous = vaded_http_client::set_log_sink([&](const vaded_http_client::LogEvent& event) {
    if (event.target == "vaded_secrets::local") warnings.push_back(event.message);
  });
  EXPECT_EQ(secrets.list(std::nullopt).value(), (std::vector<SecretListEntry>{{GlobalScope{}, name("OK")}}));
  vaded_http_client::set_log_sink(previous);
  EXPECT_EQ(warnings.size(), 5u);
  EXPECT_EQ(warnings.front(), "skipping invalid canonical secret key: env/ /K");
  ASSERT_TRUE(secrets.set(GlobalScope{}, name("NEW"), "n"));
  const auto reloaded = secrets.load_file().value();
  EXPECT_EQ(reloaded.version, 1);
  EXPECT_EQ(reloaded.secrets.size(), 7u);
}

TEST_F(LocalSecretsBackendTest, NewerVersionsAndLostPassphrasesFail) {
  const auto secrets = backend();
  SecretsFile newer;
  newer.version = 2;
  ASSERT_TRUE(secrets.save_file(newer));
  EXPECT_EQ(secrets.get(GlobalScope{}, name("A")).error().text(), "secrets file version 2 is newer than supported version 1");

  ASSERT_TRUE(keyring_->delete_entry("vaded", compute_keyring_account(directory_.path(), SecretsFileKind::Local)));
  EXPECT_EQ(secrets.get(GlobalScope{}, name("A")).error().text(), "failed to decrypt secrets file");
  EXPECT_TRUE(storedPassphrase());
  EXPECT_EQ(secrets.set(GlobalScope{}, name("A"), "a").error().text(), "failed to decrypt secrets file");
  EXPECT_TRUE(std::filesystem::exists(secrets.secrets_path()));
}

TEST_F(LocalSecretsBackendTest, KindsShareThePassphraseExceptGatewayOauth) {
  EXPECT_TRUE(compute_keyring_account(directory_.path(), SecretsFileKind::GatewayOauth).ends_with("|gateway-oauth"));
  EXPECT_EQ(compute_keyring_account(directory_.path(), SecretsFileKind::McpOauth),
            compute_keyring_account(directory_.path(), SecretsFileKind::VadedAuth));
  ASSERT_TRUE(backend(SecretsFileKind::McpOauth).set(GlobalScope{}, name("A"), "mcp"));
  EXPECT_EQ(backend(SecretsFileKind::McpOauth).get(GlobalScope{}, name("A")).value(), "mcp");
  EXPECT_EQ(backend(SecretsFileKind::McpOauth).get(GlobalScope{}, name("A")).value(), "mcp");
  ASSERT_TRUE(backend(SecretsFileKind::McpOauth).set(GlobalScope{}, name("A"), "changed"));
  EXPECT_EQ(backend(SecretsFileKind::McpOauth).get(GlobalScope{}, name("A")).value(), "changed");
  EXPECT_EQ(storedPassphrase(SecretsFileKind::VadedAuth), storedPassphrase(SecretsFileKind::McpOauth));
  EXPECT_EQ(storedPassphrase(SecretsFileKind::GatewayOauth), std::nullopt);
}

}  // namespace
}  // namespace vaded_secrets
