#pragma once
// The keychain on Linux: items of the Secret Service (the session bus's org.freedesktop.secrets), reached
// through libsecret. Items carry the attributes "service", "account" and "access_group" of one schema and
// live in the default collection. Nothing here unlocks a collection or shows a prompt.
#include "platform/keychain/generic_password_keychain.hpp"

namespace platform {

class SecretServiceKeychain final : public GenericPasswordKeychain {
 public:
  KeychainRead copyData(const GenericPasswordItem& item) override;
  KeychainStatus updateData(const GenericPasswordItem& item, const std::vector<std::uint8_t>& data) override;
  KeychainStatus add(const GenericPasswordItem& item, const std::string& label,
                     const std::vector<std::uint8_t>& data) override;
  KeychainStatus remove(const GenericPasswordItem& item) override;
  // No service on the bus, no default keyring, or the locked keyring of the item or the default one.
  std::optional<KeychainObstacle> obstacle(const GenericPasswordItem& item) override;
};

}  // namespace platform
