#pragma once
// The sign-in program's keychain backend: every keyring entry it accepts (no target, service "Vaded Auth",
// a user beginning "cli|") is the one keychain item the application reads, whatever the home directory
// the entry was made for. Installed as the default credential builder before any credential is opened.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/keychain/generic_password_keychain.hpp"
#include "signin/keyring/keyring_entry.hpp"

namespace corvane_talvo_vodidud_login::keychain {

// The native layer: keychain statuses for the one item. Reading copies at most `capacity` bytes
// (kKeychainDataTooLarge for a longer value); writing accepts 1 to 65,536 bytes (kKeychainParameter
// otherwise, without touching the keychain), updating an existing item and adding a missing one.
platform::KeychainStatus dursa_keychain_read(platform::GenericPasswordKeychain& keychain, std::uint8_t* buffer,
                                             std::size_t capacity, std::size_t* length);
platform::KeychainStatus dursa_keychain_write(platform::GenericPasswordKeychain& keychain, const std::uint8_t* bytes,
                                              std::size_t count);
platform::KeychainStatus dursa_keychain_delete(platform::GenericPasswordKeychain& keychain);

// Both the credential and its builder; holds only the keychain it talks to.
class DursaKeychain final : public keyring::Credential, public keyring::CredentialBuilder {
 public:
  explicit DursaKeychain(std::shared_ptr<platform::GenericPasswordKeychain> keychain);

  std::expected<void, keyring::KeyringError> set_secret(const std::vector<std::uint8_t>& secret) override;
  std::expected<std::vector<std::uint8_t>, keyring::KeyringError> get_secret() override;
  std::expected<void, keyring::KeyringError> delete_credential() override;

  std::expected<std::unique_ptr<keyring::Credential>, keyring::KeyringError> build(
      std::optional<std::string_view> target, std::string_view service, std::string_view user) override;

 private:
  std::shared_ptr<platform::GenericPasswordKeychain> keychain_;
};

// Installs a DursaKeychain over the Secret Service as the process-wide default credential builder.
void install_default_credential_builder();

}  // namespace corvane_talvo_vodidud_login::keychain
