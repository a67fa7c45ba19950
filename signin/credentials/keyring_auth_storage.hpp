#pragma once
// The record as compact JSON in the keyring entry (service "Vaded Auth", account = the store key). In the
// sign-in program that entry is the one keychain item the application reads. auth.json is never read
// here; a save removes a left-over one.
#include "signin/credentials/auth_storage.hpp"

namespace vaded_login::auth::storage {

class DirectKeyringAuthStorage final : public AuthStorageBackend {
 public:
  DirectKeyringAuthStorage(std::filesystem::path vaded_home,
                           std::shared_ptr<const vaded_keyring_store::KeyringStore> keyring_store)
      : vaded_home_(std::move(vaded_home)), keyring_store_(std::move(keyring_store)) {}

  std::string debug_text() const override;
  std::expected<std::optional<AuthDotJson>, IoError> load() const override;
  std::expected<void, IoError> save(const AuthDotJson& record) const override;
  std::expected<bool, IoError> delete_record() const override;

 private:
  std::filesystem::path vaded_home_;
  std::shared_ptr<const vaded_keyring_store::KeyringStore> keyring_store_;
};

// Keyring first; auth.json (left by an older version) is read when the keyring has nothing or fails.
// Saves go to the keyring only; a delete removes both.
class AutoAuthStorage final : public AuthStorageBackend {
 public:
  AutoAuthStorage(std::shared_ptr<AuthStorageBackend> keyring_storage, std::shared_ptr<AuthStorageBackend> file_storage)
      : keyring_storage_(std::move(keyring_storage)), file_storage_(std::move(file_storage)) {}

  std::string debug_text() const override;
  std::expected<std::optional<AuthDotJson>, IoError> load() const override;
  std::expected<void, IoError> save(const AuthDotJson& record) const override;
  std::expected<bool, IoError> delete_record() const override;

 private:
  std::shared_ptr<AuthStorageBackend> keyring_storage_;
  std::shared_ptr<AuthStorageBackend> file_storage_;
};

// Records in process memory, shared by every instance and keyed by the store key; never persisted.
class EphemeralAuthStorage final : public AuthStorageBackend {
 public:
  explicit EphemeralAuthStorage(std::filesystem::path vaded_home) : vaded_home_(std::move(vaded_home)) {}

  std::string debug_text() const override;
  std::expected<std::optional<AuthDotJson>, IoError> load() const override;
  std::expected<void, IoError> save(const AuthDotJson& record) const override;
  std::expected<bool, IoError> delete_record() const override;

 private:
  std::filesystem::path vaded_home_;
};

}  // namespace vaded_login::auth::storage
