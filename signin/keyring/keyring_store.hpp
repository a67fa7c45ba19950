#pragma once
// The credential layer's one port to secure storage: a secret text saved, read and removed under a
// service and an account. DefaultKeyringStore opens a fresh keyring entry per call and keeps nothing.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "signin/keyring/keyring_error.hpp"

namespace vaded_keyring_store {

// Owns the keyring library's error; its text is that error's text, unchanged.
struct CredentialStoreError {
  keyring::KeyringError error;
  std::string text() const { return error.text(); }
  friend bool operator==(const CredentialStoreError&, const CredentialStoreError&) = default;
};

class KeyringStore {
 public:
  virtual ~KeyringStore() = default;
  virtual std::string debug_text() const = 0;
  // The stored secret, or nothing when the entry holds none.
  virtual std::expected<std::optional<std::string>, CredentialStoreError> load(std::string_view service,
                                                                              std::string_view account) const = 0;
  virtual std::expected<void, CredentialStoreError> save(std::string_view service, std::string_view account,
                                                         std::string_view value) const = 0;
  // True when a stored secret was removed, false when there was none.
  virtual std::expected<bool, CredentialStoreError> delete_entry(std::string_view service,
                                                                 std::string_view account) const = 0;
};

class DefaultKeyringStore final : public KeyringStore {
 public:
  std::string debug_text() const override { return "DefaultKeyringStore"; }
  std::expected<std::optional<std::string>, CredentialStoreError> load(std::string_view service,
                                                                      std::string_view account) const override;
  std::expected<void, CredentialStoreError> save(std::string_view service, std::string_view account,
                                                 std::string_view value) const override;
  std::expected<bool, CredentialStoreError> delete_entry(std::string_view service,
                                                         std::string_view account) const override;
};

}  // namespace vaded_keyring_store
