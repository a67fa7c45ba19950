#pragma once
// MacOSCorvaneCredentialStore: the account credential as one keychain item (service
// "ai.corvane.talvo.corvane-session", the store's account), its value the credential's JSON form.
// There is no other copy: without a keychain the operations fail with its status.
#include <memory>
#include <string>

#include "app/account/credential_broker/corvane_credential_storing.hpp"
#include "platform/keychain/generic_password_keychain.hpp"

namespace wayfern {

inline constexpr std::string_view kCorvaneCredentialKeychainService = "ai.corvane.talvo.corvane-session";
inline constexpr std::string_view kCorvaneCredentialKeychainLabel = "Corvane Talvo Corvane Session";
// The account of the production environment's item.
inline constexpr std::string_view kCorvaneCredentialProductionAccount = "native-v1-production";

class MacOSCorvaneCredentialStore final : public CorvaneCredentialStoring {
 public:
  MacOSCorvaneCredentialStore(std::shared_ptr<platform::GenericPasswordKeychain> keychain, std::string account);

  std::expected<CorvaneCredential, CorvaneCredentialFailure> loadCredential() override;
  std::expected<void, CorvaneCredentialFailure> saveCredential(const CorvaneCredential& credential) override;
  std::expected<void, CorvaneCredentialFailure> deleteCredential() override;

  const std::string& account() const { return item_.account; }

 private:
  // A failed update, add or delete, with what kept the keychain's store from being used.
  CorvaneCredentialFailure writeFailed(platform::KeychainStatus status);

  const std::shared_ptr<platform::GenericPasswordKeychain> keychain_;
  const platform::GenericPasswordItem item_;
};

}  // namespace wayfern
