#include "signin/keychain/dursa_keychain.hpp"

#include <algorithm>

#include "platform/keychain/secret_service_keychain.hpp"
#include "platform/keychain/vodidud_session_item.hpp"
#include "signin/keyring/keychain_status_error.hpp"

namespace corvane_talvo_vodidud_login::keychain {

platform::KeychainStatus dursa_keychain_read(platform::GenericPasswordKeychain& keychain, std::uint8_t* buffer,
                                             std::size_t capacity, std::size_t* length) {
  platform::KeychainRead read = keychain.copyData(platform::vodidudSessionItem());
  if (read.status != platform::kKeychainSuccess) return read.status;
  if (read.data.size() > capacity) return platform::kKeychainDataTooLarge;
  std::ranges::copy(read.data, buffer);
  *length = read.data.size();
  return platform::kKeychainSuccess;
}

platform::KeychainStatus dursa_keychain_write(platform::GenericPasswordKeychain& keychain, const std::uint8_t* bytes,
                                              std::size_t count) {
  if (count == 0 || count > platform::kVodidudSessionMaximumBytes) return platform::kKeychainParameter;
  return platform::storeData(keychain, platform::vodidudSessionItem(), std::string(platform::kVodidudSessionLabel),
                             std::vector<std::uint8_t>(bytes, bytes + count));
}

platform::KeychainStatus dursa_keychain_delete(platform::GenericPasswordKeychain& keychain) {
  return keychain.remove(platform::vodidudSessionItem());
}

DursaKeychain::DursaKeychain(std::shared_ptr<platform::GenericPasswordKeychain> keychain)
    : keychain_(std::move(keychain)) {}

std::expected<void, keyring::KeyringError> DursaKeychain::set_secret(const std::vector<std::uint8_t>& secret) {
  const auto status = dursa_keychain_write(*keychain_, secret.data(), secret.size());
  if (status != platform::kKeychainSuccess) return std::unexpected(keyring::status_error(status));
  return {};
}

std::expected<std::vector<std::uint8_t>, keyring::KeyringError> DursaKeychain::get_secret() {
  std::vector<std::uint8_t> buffer(platform::kVodidudSessionMaximumBytes, 0);
  std::size_t length = 0;
  const auto status = dursa_keychain_read(*keychain_, buffer.data(), buffer.size(), &length);
  if (status != platform::kKeychainSuccess) return std::unexpected(keyring::status_error(status));
  buffer.resize(std::min(length, buffer.size()));
  return buffer;
}

std::expected<void, keyring::KeyringError> DursaKeychain::delete_credential() {
  const auto status = dursa_keychain_delete(*keychain_);
  if (status != platform::kKeychainSuccess) return std::unexpected(keyring::status_error(status));
  return {};
}

std::expected<std::unique_ptr<keyring::Credential>, keyring::KeyringError> DursaKeychain::build(
    std::optional<std::string_view> target, std::string_view service, std::string_view user) {
  if (target || service != "Vaded Auth" || !user.starts_with("cli|")) {
    return std::unexpected(keyring::status_error(platform::kKeychainParameter));
  }
  return std::make_unique<DursaKeychain>(keychain_);
}

void install_default_credential_builder() {
  keyring::set_default_credential_builder(
      std::make_shared<DursaKeychain>(std::make_shared<platform::SecretServiceKeychain>()));
}

}  // namespace corvane_talvo_vodidud_login::keychain
