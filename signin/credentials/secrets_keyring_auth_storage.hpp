#pragma once
// The record as compact JSON in the encrypted secrets file (the global secret "VADED_AUTH"), its
// passphrase in the keyring. Deleting also removes a direct keyring entry and auth.json.
#include "signin/credentials/keyring_auth_storage.hpp"
#include "signin/secrets/local_secrets_backend.hpp"

namespace vaded_login::auth::storage {

class SecretsKeyringAuthStorage final : public AuthStorageBackend {
 public:
  SecretsKeyringAuthStorage(std::filesystem::path vaded_home,
                            std::shared_ptr<const vaded_keyring_store::KeyringStore> keyring_store,
                            int scrypt_log_n = vaded_secrets::kTargetScryptLogN);

  std::string debug_text() const override;
  std::expected<std::optional<AuthDotJson>, IoError> load() const override;
  std::expected<void, IoError> save(const AuthDotJson& record) const override;
  std::expected<bool, IoError> delete_record() const override;

 private:
  std::filesystem::path vaded_home_;
  DirectKeyringAuthStorage direct_storage_;
  std::shared_ptr<const vaded_secrets::SecretsBackend> secrets_backend_;
};

}  // namespace vaded_login::auth::storage
