#pragma once
// The keyring access library: a credential holds one secret; a credential builder makes the credential
// of an entry (optional target, service, user). Entries go through the process-wide default builder,
// which a program may replace once before it opens any entry; without one, entries are Secret Service
// items with the service and user as their attributes.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "signin/keyring/keyring_error.hpp"

namespace keyring {

class Credential {
 public:
  virtual ~Credential() = default;
  virtual std::expected<void, KeyringError> set_secret(const std::vector<std::uint8_t>& secret) = 0;
  virtual std::expected<std::vector<std::uint8_t>, KeyringError> get_secret() = 0;
  virtual std::expected<void, KeyringError> delete_credential() = 0;

  // The text operations every credential provides: UTF-8 bytes of the text, and back.
  std::expected<void, KeyringError> set_password(std::string_view password);
  // Bytes that are not UTF-8 give BadEncoding carrying them.
  std::expected<std::string, KeyringError> get_password();
};

class CredentialBuilder {
 public:
  virtual ~CredentialBuilder() = default;
  virtual std::expected<std::unique_ptr<Credential>, KeyringError> build(std::optional<std::string_view> target,
                                                                         std::string_view service,
                                                                         std::string_view user) = 0;
};

// Replaces the process-wide default builder (nullptr: back to the Secret Service items).
void set_default_credential_builder(std::shared_ptr<CredentialBuilder> builder);

class Entry {
 public:
  // An entry with no target; fails with the builder's error when the builder refuses.
  static std::expected<Entry, KeyringError> create(std::string_view service, std::string_view user);

  std::expected<std::string, KeyringError> get_password() { return credential_->get_password(); }
  std::expected<void, KeyringError> set_password(std::string_view password) {
    return credential_->set_password(password);
  }
  std::expected<void, KeyringError> delete_credential() { return credential_->delete_credential(); }

 private:
  explicit Entry(std::unique_ptr<Credential> credential) : credential_(std::move(credential)) {}
  std::unique_ptr<Credential> credential_;
};

}  // namespace keyring
