#include "signin/credentials/auth_storage.hpp"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "foundation/crypto/sha256.hpp"
#include "foundation/text/utf8.hpp"
#include "signin/credentials/file_auth_storage.hpp"
#include "signin/credentials/keyring_auth_storage.hpp"

namespace vaded_login::auth::storage {
namespace {

// The encrypted secrets file is not part of this build: its mode fails every operation, never saving in
// the clear and never reporting success.
class UnavailableSecretsAuthStorage final : public AuthStorageBackend {
 public:
  explicit UnavailableSecretsAuthStorage(std::filesystem::path vaded_home) : vaded_home_(std::move(vaded_home)) {}
  std::string debug_text() const override { return "SecretsKeyringAuthStorage { vaded_home: \"" + vaded_home_.string() + "\", .. }"; }
  std::expected<std::optional<AuthDotJson>, IoError> load() const override {
    return std::unexpected(failure("failed to load CLI auth from encrypted auth storage: "));
  }
  std::expected<void, IoError> save(const AuthDotJson&) const override {
    return std::unexpected(failure("failed to write OAuth tokens to encrypted auth storage: "));
  }
  std::expected<bool, IoError> delete_record() const override {
    return std::unexpected(failure("failed to delete auth from encrypted auth storage: "));
  }

 private:
  static IoError failure(std::string prefix) {
    return IoError{IoError::Kind::Other,
                   prefix + "encrypted secrets storage is not available in this build; use the keyring mode"};
  }
  std::filesystem::path vaded_home_;
};

}  // namespace

std::string compute_store_key(const std::filesystem::path& vaded_home) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::canonical(vaded_home, error);
  if (error) canonical = vaded_home;
  const std::string text = foundation::text::replacingInvalidUTF8(canonical.string());
  return "cli|" + foundation::sha256Hex(text).substr(0, 16);
}

std::expected<bool, IoError> delete_file_if_exists(const std::filesystem::path& vaded_home) {
  const std::filesystem::path file = vaded_home / "auth.json";
  if (::unlink(file.c_str()) == 0) return true;
  if (errno == ENOENT) return false;
  const int error = errno;
  return std::unexpected(IoError{error == EACCES || error == EPERM ? IoError::Kind::PermissionDenied : IoError::Kind::Other,
                                 std::generic_category().message(error) + " (os error " + std::to_string(error) + ")"});
}

std::shared_ptr<AuthStorageBackend> create_keyring_auth_storage(
    const std::filesystem::path& vaded_home, std::shared_ptr<const vaded_keyring_store::KeyringStore> keyring_store,
    bool use_secrets_keyring) {
  if (use_secrets_keyring) return std::make_shared<UnavailableSecretsAuthStorage>(vaded_home);
  return std::make_shared<DirectKeyringAuthStorage>(vaded_home, std::move(keyring_store));
}

std::shared_ptr<AuthStorageBackend> create_auth_storage(const std::filesystem::path& vaded_home, AuthStoreMode mode,
                                                        bool use_secrets_keyring) {
  switch (mode) {
    case AuthStoreMode::File: return std::make_shared<FileAuthStorage>(vaded_home);
    case AuthStoreMode::Ephemeral: return std::make_shared<EphemeralAuthStorage>(vaded_home);
    case AuthStoreMode::Keyring:
      return create_keyring_auth_storage(vaded_home, std::make_shared<vaded_keyring_store::DefaultKeyringStore>(),
                                         use_secrets_keyring);
    case AuthStoreMode::Auto:
      return std::make_shared<AutoAuthStorage>(
          create_keyring_auth_storage(vaded_home, std::make_shared<vaded_keyring_store::DefaultKeyringStore>(),
                                      use_secrets_keyring),
          std::make_shared<FileAuthStorage>(vaded_home));
  }
  return std::make_shared<FileAuthStorage>(vaded_home);
}

}  // namespace vaded_login::auth::storage
