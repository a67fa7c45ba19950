#pragma once
// Named secret texts in a passphrase-encrypted file under <home>/secrets, the passphrase in the keyring
// (service "vaded"). Every call reads the file anew; only the MCP OAuth kind keeps one decryption cached,
// keyed by the digests of the file and of the passphrase.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "signin/keyring/keyring_store.hpp"
#include "signin/secrets/age_passphrase_encryption.hpp"
#include "signin/secrets/secret_name.hpp"

namespace vaded_secrets {

enum class SecretsFileKind { Local, VadedAuth, McpOauth, GatewayOauth };

struct SecretsFile {
  std::uint8_t version = 1;
  std::map<std::string, std::string> secrets;  // canonical key to value, in byte order
  friend bool operator==(const SecretsFile&, const SecretsFile&) = default;
};

class SecretsBackend {
 public:
  virtual ~SecretsBackend() = default;
  virtual std::expected<void, SecretsError> set(const SecretScope& scope, const SecretName& name,
                                                const std::string& value) const = 0;
  virtual std::expected<std::optional<std::string>, SecretsError> get(const SecretScope& scope,
                                                                     const SecretName& name) const = 0;
  virtual std::expected<bool, SecretsError> delete_secret(const SecretScope& scope, const SecretName& name) const = 0;
  virtual std::expected<std::vector<SecretListEntry>, SecretsError> list(const std::optional<SecretScope>& filter) const = 0;
};

// "secrets|" and 16 hex digits of the canonical home's SHA-256; "|gateway-oauth" after it for that kind.
std::string compute_keyring_account(const std::filesystem::path& vaded_home, SecretsFileKind kind);

class LocalSecretsBackend final : public SecretsBackend {
 public:
  LocalSecretsBackend(std::filesystem::path vaded_home,
                      std::shared_ptr<const vaded_keyring_store::KeyringStore> keyring_store, SecretsFileKind kind,
                      int scrypt_log_n = kTargetScryptLogN);

  std::expected<void, SecretsError> set(const SecretScope& scope, const SecretName& name,
                                        const std::string& value) const override;
  std::expected<std::optional<std::string>, SecretsError> get(const SecretScope& scope,
                                                             const SecretName& name) const override;
  std::expected<bool, SecretsError> delete_secret(const SecretScope& scope, const SecretName& name) const override;
  std::expected<std::vector<SecretListEntry>, SecretsError> list(const std::optional<SecretScope>& filter) const override;

  std::filesystem::path secrets_path() const;
  std::expected<std::string, SecretsError> load_or_create_passphrase() const;
  std::expected<SecretsFile, SecretsError> load_file() const;
  std::expected<void, SecretsError> save_file(const SecretsFile& file) const;

 private:
  std::filesystem::path vaded_home_;
  std::shared_ptr<const vaded_keyring_store::KeyringStore> keyring_store_;
  SecretsFileKind kind_;
  int scrypt_log_n_;
};

}  // namespace vaded_secrets
