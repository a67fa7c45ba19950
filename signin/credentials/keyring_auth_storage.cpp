#include "signin/credentials/keyring_auth_storage.hpp"

#include <fmt/format.h>

#include <map>
#include <mutex>

#include "signin/credentials/storage_log.hpp"

namespace vaded_login::auth::storage {
namespace {

constexpr std::string_view kKeyringService = "Vaded Auth";

IoError otherError(std::string message) { return IoError{IoError::Kind::Other, std::move(message)}; }

// Saving succeeded; a left-over auth.json that cannot be removed only earns a warning.
void removeFallbackFile(const std::filesystem::path& vaded_home) {
  if (auto removed = delete_file_if_exists(vaded_home); !removed) {
    log_storage_warning("failed to remove CLI auth fallback file: " + removed.error().message);
  }
}

std::mutex ephemeralStoreMutex;
std::map<std::string, AuthDotJson>& ephemeralAuthStore() {
  static std::map<std::string, AuthDotJson> store;
  return store;
}

}  // namespace

std::string DirectKeyringAuthStorage::debug_text() const {
  return fmt::format("DirectKeyringAuthStorage {{ vaded_home: \"{}\", keyring_store: {} }}", vaded_home_.string(),
                     keyring_store_->debug_text());
}

std::expected<std::optional<AuthDotJson>, IoError> DirectKeyringAuthStorage::load() const {
  auto stored = keyring_store_->load(kKeyringService, compute_store_key(vaded_home_));
  if (!stored) return std::unexpected(otherError("failed to load CLI auth from keyring: " + stored.error().text()));
  if (!*stored) return std::optional<AuthDotJson>();
  auto record = read_auth_dot_json(**stored);
  if (!record) {
    return std::unexpected(otherError("failed to deserialize CLI auth from keyring: " + record.error().message));
  }
  return std::optional(std::move(*record));
}

std::expected<void, IoError> DirectKeyringAuthStorage::save(const AuthDotJson& record) const {
  auto saved = keyring_store_->save(kKeyringService, compute_store_key(vaded_home_), write_auth_dot_json_compact(record));
  if (!saved) {
    std::string message = "failed to write OAuth tokens to keyring: " + saved.error().text();
    log_storage_warning(message);
    return std::unexpected(otherError(std::move(message)));
  }
  removeFallbackFile(vaded_home_);
  return {};
}

std::expected<bool, IoError> DirectKeyringAuthStorage::delete_record() const {
  auto deleted = keyring_store_->delete_entry(kKeyringService, compute_store_key(vaded_home_));
  if (!deleted) return std::unexpected(otherError("failed to delete auth from keyring: " + deleted.error().text()));
  auto fileRemoved = delete_file_if_exists(vaded_home_);
  if (!fileRemoved) return std::unexpected(std::move(fileRemoved).error());
  return *deleted || *fileRemoved;
}

std::string AutoAuthStorage::debug_text() const {
  return fmt::format("AutoAuthStorage {{ keyring_storage: {}, file_storage: {} }}", keyring_storage_->debug_text(),
                     file_storage_->debug_text());
}

std::expected<std::optional<AuthDotJson>, IoError> AutoAuthStorage::load() const {
  auto loaded = keyring_storage_->load();
  if (loaded && *loaded) return loaded;
  if (!loaded) {
    log_storage_warning("failed to load CLI auth from keyring, falling back to file storage: " + loaded.error().message);
  }
  return file_storage_->load();
}

// Tokens are never written in clear text: a keyring failure is the caller's to report.
std::expected<void, IoError> AutoAuthStorage::save(const AuthDotJson& record) const {
  return keyring_storage_->save(record);
}

// The file goes even when the keyring fails, or a sign-out would leave tokens that load still finds.
std::expected<bool, IoError> AutoAuthStorage::delete_record() const {
  auto keyringDeleted = keyring_storage_->delete_record();
  auto fileDeleted = file_storage_->delete_record();
  if (!keyringDeleted) return keyringDeleted;
  if (!fileDeleted) return fileDeleted;
  return *keyringDeleted || *fileDeleted;
}

std::string EphemeralAuthStorage::debug_text() const {
  return fmt::format("EphemeralAuthStorage {{ vaded_home: \"{}\" }}", vaded_home_.string());
}

std::expected<std::optional<AuthDotJson>, IoError> EphemeralAuthStorage::load() const {
  const std::string key = compute_store_key(vaded_home_);
  const std::lock_guard lock(ephemeralStoreMutex);
  const auto found = ephemeralAuthStore().find(key);
  if (found == ephemeralAuthStore().end()) return std::optional<AuthDotJson>();
  return std::optional(found->second);
}

std::expected<void, IoError> EphemeralAuthStorage::save(const AuthDotJson& record) const {
  const std::string key = compute_store_key(vaded_home_);
  const std::lock_guard lock(ephemeralStoreMutex);
  ephemeralAuthStore().insert_or_assign(key, record);
  return {};
}

std::expected<bool, IoError> EphemeralAuthStorage::delete_record() const {
  const std::string key = compute_store_key(vaded_home_);
  const std::lock_guard lock(ephemeralStoreMutex);
  return ephemeralAuthStore().erase(key) > 0;
}

}  // namespace vaded_login::auth::storage
