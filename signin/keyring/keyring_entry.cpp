#include "signin/keyring/keyring_entry.hpp"

#include <mutex>

#include "foundation/text/utf8.hpp"
#include "platform/keychain/secret_service_keychain.hpp"
#include "signin/keyring/keychain_status_error.hpp"

namespace keyring {
namespace {

// An entry of the library's own: the Secret Service item with the entry's service and user.
class SecretServiceCredential final : public Credential {
 public:
  SecretServiceCredential(std::string_view service, std::string_view user)
      : item_{std::string(service), std::string(user), std::string()} {}

  std::expected<void, KeyringError> set_secret(const std::vector<std::uint8_t>& secret) override {
    const auto status = platform::storeData(keychain_, item_, item_.service + " " + item_.account, secret);
    if (status != platform::kKeychainSuccess) return std::unexpected(status_error(status));
    return {};
  }
  std::expected<std::vector<std::uint8_t>, KeyringError> get_secret() override {
    auto read = keychain_.copyData(item_);
    if (read.status != platform::kKeychainSuccess) return std::unexpected(status_error(read.status));
    return std::move(read.data);
  }
  std::expected<void, KeyringError> delete_credential() override {
    const auto status = keychain_.remove(item_);
    if (status != platform::kKeychainSuccess) return std::unexpected(status_error(status));
    return {};
  }

 private:
  platform::GenericPasswordItem item_;
  platform::SecretServiceKeychain keychain_;
};

std::mutex defaultBuilderMutex;
std::shared_ptr<CredentialBuilder> defaultBuilder;

std::shared_ptr<CredentialBuilder> currentDefaultBuilder() {
  const std::lock_guard lock(defaultBuilderMutex);
  return defaultBuilder;
}

}  // namespace

std::expected<void, KeyringError> Credential::set_password(std::string_view password) {
  return set_secret(std::vector<std::uint8_t>(password.begin(), password.end()));
}

std::expected<std::string, KeyringError> Credential::get_password() {
  auto secret = get_secret();
  if (!secret) return std::unexpected(std::move(secret).error());
  std::string text(secret->begin(), secret->end());
  if (!foundation::text::isValidUTF8(text)) {
    return std::unexpected(KeyringError{KeyringError::Kind::BadEncoding, {}, {}, 0, std::move(*secret)});
  }
  return text;
}

void set_default_credential_builder(std::shared_ptr<CredentialBuilder> builder) {
  const std::lock_guard lock(defaultBuilderMutex);
  defaultBuilder = std::move(builder);
}

std::expected<Entry, KeyringError> Entry::create(std::string_view service, std::string_view user) {
  if (auto builder = currentDefaultBuilder()) {
    auto credential = builder->build(std::nullopt, service, user);
    if (!credential) return std::unexpected(std::move(credential).error());
    return Entry(std::move(*credential));
  }
  return Entry(std::make_unique<SecretServiceCredential>(service, user));
}

}  // namespace keyring
