#include "signin/keyring/keychain_status_error.hpp"

#include <string>

namespace keyring {

KeyringError status_error(platform::KeychainStatus status) {
  if (status == platform::kKeychainItemNotFound) return KeyringError::no_entry();
  return KeyringError::platform_failure("keychain_status_" + std::to_string(status));
}

}  // namespace keyring
