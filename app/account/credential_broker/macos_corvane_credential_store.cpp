#include "app/account/credential_broker/macos_corvane_credential_store.hpp"

#include <string_view>
#include <utility>

#include "foundation/json/json_text.hpp"

namespace wayfern {

MacOSCorvaneCredentialStore::MacOSCorvaneCredentialStore(std::shared_ptr<platform::GenericPasswordKeychain> keychain,
                                                         std::string account)
    : keychain_(std::move(keychain)),
      item_{std::string(kCorvaneCredentialKeychainService), std::move(account), std::string()} {}

CorvaneCredentialFailure MacOSCorvaneCredentialStore::writeFailed(platform::KeychainStatus status) {
  return CorvaneCredentialFailure::keychainWriteFailed(status, platform::obstacleBehind(*keychain_, item_, status));
}

std::expected<CorvaneCredential, CorvaneCredentialFailure> MacOSCorvaneCredentialStore::loadCredential() {
  const platform::KeychainRead read = keychain_->copyData(item_);
  if (read.status == platform::kKeychainItemNotFound) return std::unexpected(CorvaneCredentialFailure::unavailable());
  if (read.status != platform::kKeychainSuccess) {
    return std::unexpected(
        CorvaneCredentialFailure::keychainReadFailed(read.status, platform::obstacleBehind(*keychain_, item_, read.status)));
  }
  const std::string_view text(reinterpret_cast<const char*>(read.data.data()), read.data.size());
  const auto json = foundation::readJson(text);
  if (!json) return std::unexpected(CorvaneCredentialFailure::keychainValueInvalid());
  auto credential = foundation::decodeJSON<CorvaneCredential>(*json);
  if (!credential) return std::unexpected(CorvaneCredentialFailure::keychainValueInvalid());
  if (auto valid = credential->validate(); !valid) {
    return std::unexpected(CorvaneCredentialFailure::invalid(std::move(valid.error())));
  }
  return std::move(*credential);
}

std::expected<void, CorvaneCredentialFailure> MacOSCorvaneCredentialStore::saveCredential(
    const CorvaneCredential& credential) {
  if (auto valid = credential.validate(); !valid) {
    return std::unexpected(CorvaneCredentialFailure::invalid(std::move(valid.error())));
  }
  const auto text = foundation::writeJson(toJSON(credential));
  if (!text) return std::unexpected(CorvaneCredentialFailure::keychainValueInvalid());
  const std::vector<std::uint8_t> data(text->begin(), text->end());
  const platform::KeychainStatus status =
      platform::storeData(*keychain_, item_, std::string(kCorvaneCredentialKeychainLabel), data);
  if (status != platform::kKeychainSuccess) return std::unexpected(writeFailed(status));
  return {};
}

std::expected<void, CorvaneCredentialFailure> MacOSCorvaneCredentialStore::deleteCredential() {
  const platform::KeychainStatus status = keychain_->remove(item_);
  if (status != platform::kKeychainSuccess && status != platform::kKeychainItemNotFound) {
    return std::unexpected(writeFailed(status));
  }
  return {};
}

}  // namespace wayfern
