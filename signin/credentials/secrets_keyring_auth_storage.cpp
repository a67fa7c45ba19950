#include "signin/credentials/secrets_keyring_auth_storage.hpp"

#include <fmt/format.h>

#include "signin/credentials/storage_log.hpp"

namespace vaded_login::auth::storage {
namespace {

const vaded_secrets::SecretName& vadedAuthSecretName() {
  static const vaded_secrets::SecretName name = *vaded_secrets::SecretName::create("VADED_AUTH");
  return name;
}

IoError secretsError(std::string_view prefix, const vaded_secrets::SecretsError& error) {
  return IoError{IoError::Kind::Other, std::string(prefix) + error.text()};
}

}  // namespace

SecretsKeyringAuthStorage::SecretsKeyringAuthStorage(
    std::filesystem::path vaded_home, std::shared_ptr<const vaded_keyring_store::KeyringStore> keyring_store,
    int scrypt_log_n)
    : vaded_home_(vaded_home),
      direct_storage_(vaded_home, keyring_store),
      secrets_backend_(std::make_shared<vaded_secrets::LocalSecretsBackend>(
          std::move(vaded_home), std::move(keyring_store), vaded_secrets::SecretsFileKind::VadedAuth, scrypt_log_n)) {}

std::string SecretsKeyringAuthStorage::debug_text() const {
  return fmt::format("SecretsKeyringAuthStorage {{ vaded_home: \"{}\", .. }}", vaded_home_.string());
}

std::expected<std::optional<AuthDotJson>, IoError> SecretsKeyringAuthStorage::load() const {
  auto stored = secrets_backend_->get(vaded_secrets::GlobalScope{}, vadedAuthSecretName());
  if (!stored) return std::unexpected(secretsError("failed to load CLI auth from encrypted auth storage: ", stored.error()));
  if (!*stored) return std::optional<AuthDotJson>();
  auto record = read_auth_dot_json(**stored);
  if (!record) {
    return std::unexpected(IoError{IoError::Kind::Other,
                                   "failed to deserialize CLI auth from encrypted auth storage: " + record.error().message});
  }
  return std::optional(std::move(*record));
}

std::expected<void, IoError> SecretsKeyringAuthStorage::save(const AuthDotJson& record) const {
  auto saved = secrets_backend_->set(vaded_secrets::GlobalScope{}, vadedAuthSecretName(), write_auth_dot_json_compact(record));
  if (!saved) {
    IoError error = secretsError("failed to write OAuth tokens to encrypted auth storage: ", saved.error());
    log_storage_warning(error.message);
    return std::unexpected(std::move(error));
  }
  if (auto removed = delete_file_if_exists(vaded_home_); !removed) {
    log_storage_warning("failed to remove CLI auth fallback file: " + removed.error().message);
  }
  return {};
}

std::expected<bool, IoError> SecretsKeyringAuthStorage::delete_record() const {
  auto deleted = secrets_backend_->delete_secret(vaded_secrets::GlobalScope{}, vadedAuthSecretName());
  if (!deleted) return std::unexpected(secretsError("failed to delete auth from encrypted auth storage: ", deleted.error()));
  auto fileRemoved = delete_file_if_exists(vaded_home_);
  if (!fileRemoved) return std::unexpected(std::move(fileRemoved).error());
  auto directRemoved = direct_storage_.delete_record();
  if (!directRemoved) return std::unexpected(std::move(directRemoved).error());
  return *deleted || *fileRemoved || *directRemoved;
}

}  // namespace vaded_login::auth::storage
