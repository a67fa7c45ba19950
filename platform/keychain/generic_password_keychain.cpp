#include "platform/keychain/generic_password_keychain.hpp"

namespace platform {

KeychainStatus storeData(GenericPasswordKeychain& keychain, const GenericPasswordItem& item,
                         const std::string& label, const std::vector<std::uint8_t>& data) {
  const KeychainStatus updated = keychain.updateData(item, data);
  if (updated != kKeychainItemNotFound) return updated;
  return keychain.add(item, label, data);
}

std::optional<KeychainObstacle> obstacleBehind(GenericPasswordKeychain& keychain, const GenericPasswordItem& item,
                                               KeychainStatus status) {
  if (status != kKeychainNotAvailable && status != kKeychainInteractionNotAllowed) return std::nullopt;
  return keychain.obstacle(item);
}

}  // namespace platform
