#pragma once
// Reads the VodiDUD credential that the sign-in program keeps in its one keychain item, and deletes the
// item on disconnect. The application never writes it. Reads never prompt: a locked keychain is a status
// of its own. Both calls block on the keychain service; callers on a strand run them on a blocking
// executor.
#include <expected>

#include "app/account/vodidud_connection/vodidud_connection_failure.hpp"
#include "app/account/vodidud_connection/vodidud_credential.hpp"
#include "platform/keychain/generic_password_keychain.hpp"

namespace wayfern {

class MacOSVodiDUDCredentialStore {
 public:
  explicit MacOSVodiDUDCredentialStore(platform::GenericPasswordKeychain& keychain) : keychain_(&keychain) {}

  // credentialUnavailable without an item, keychain(status) for another keychain status, and
  // credentialInvalid for a value above 65,536 bytes, not JSON of the record's shape, or without a
  // non-empty access token and account id in its "tokens".
  std::expected<VodiDUDCredential, VodiDUDConnectionFailure> loadCredential() const;
  // The keychain status: success, item-not-found when there was none, or another status.
  platform::KeychainStatus deleteCredential() const;

 private:
  platform::GenericPasswordKeychain* keychain_;
};

}  // namespace wayfern
