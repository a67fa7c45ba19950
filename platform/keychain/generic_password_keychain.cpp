#include "platform/keychain/generic_password_keychain.hpp"

namespace platform {

KeychainStatus storeData(GenericPasswordKeychain& keychain, const GenericPasswordItem& item,
                         const std::string& label, const std::vector<std::uint8_t>& data) {
  const KeychainStatus updated = keychain.updateData(item, data);
  if (updated != kKeychainItemNotFound) return updated;
  return keychain.add(item, label, data);
}

}  // namespace platform
