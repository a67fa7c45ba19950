#pragma once
// Where a home directory's auth record lives: auth.json, the keyring (directly), the keyring with an older
// auth.json still read, or process memory. Every load, save and delete of a credential goes through one of
// these backends; they are blocking and keep no state beyond their fields.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "signin/credentials/auth_dot_json.hpp"
#include "signin/keyring/keyring_store.hpp"
#include "signin/http/io_error.hpp"

namespace vaded_login::auth::storage {

enum class AuthStoreMode : std::uint8_t { File = 0, Keyring = 1, Auto = 2, Ephemeral = 3 };

class AuthStorageBackend {
 public:
  virtual ~AuthStorageBackend() = default;
  // The type name with its fields; never a credential.
  virtual std::string debug_text() const = 0;
  virtual std::expected<std::optional<AuthDotJson>, IoError> load() const = 0;
  virtual std::expected<void, IoError> save(const AuthDotJson& record) const = 0;
  // True when something was removed.
  virtual std::expected<bool, IoError> delete_record() const = 0;
};

// "cli|" and the first 16 lower-case hex digits of the SHA-256 of the canonical home path (the path as
// given when it cannot be made canonical).
std::string compute_store_key(const std::filesystem::path& vaded_home);
// Removes auth.json in the home: true when there was one to remove.
std::expected<bool, IoError> delete_file_if_exists(const std::filesystem::path& vaded_home);

std::shared_ptr<AuthStorageBackend> create_auth_storage(const std::filesystem::path& vaded_home, AuthStoreMode mode,
                                                        bool use_secrets_keyring);
std::shared_ptr<AuthStorageBackend> create_keyring_auth_storage(
    const std::filesystem::path& vaded_home, std::shared_ptr<const vaded_keyring_store::KeyringStore> keyring_store,
    bool use_secrets_keyring);

}  // namespace vaded_login::auth::storage
