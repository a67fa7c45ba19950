#pragma once
// MacOSCorvaneDeviceIdentifierStore: the installation's device identifier as one keychain item
// (service "ai.corvane.talvo.installation", the store's account), its value a lower-case UUID text
// made on the first call. A broken item is reported, never replaced; nothing here deletes it.
#include <memory>
#include <string>
#include <string_view>

#include "app/account/credential_broker/corvane_device_identifier_providing.hpp"
#include "platform/keychain/generic_password_keychain.hpp"

namespace wayfern {

inline constexpr std::string_view kCorvaneDeviceIdentifierKeychainService = "ai.corvane.talvo.installation";
inline constexpr std::string_view kCorvaneDeviceIdentifierKeychainLabel = "Corvane Talvo Corvane Device ID";
// The account of the production environment's item.
inline constexpr std::string_view kCorvaneDeviceIdentifierProductionAccount = "corvane-device-id-v1-production";

class MacOSCorvaneDeviceIdentifierStore final : public CorvaneDeviceIdentifierProviding {
 public:
  MacOSCorvaneDeviceIdentifierStore(std::shared_ptr<platform::GenericPasswordKeychain> keychain, std::string account);

  // Two first calls may race (the authenticator and the account service): the one whose add finds
  // the other's item answers with the stored identifier, so both answer the same one.
  std::expected<std::string, CorvaneDeviceIdentifierFailure> deviceIdentifier() override;

 private:
  std::expected<std::string, CorvaneDeviceIdentifierFailure> readStored(platform::KeychainStatus& status);

  const std::shared_ptr<platform::GenericPasswordKeychain> keychain_;
  const platform::GenericPasswordItem item_;
};

}  // namespace wayfern
