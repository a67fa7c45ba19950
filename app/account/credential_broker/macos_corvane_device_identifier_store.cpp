#include "app/account/credential_broker/macos_corvane_device_identifier_store.hpp"

#include <mutex>
#include <utility>

#include "foundation/text/uuid.hpp"

namespace wayfern {
namespace {

// The Secret Service does not refuse a second item with the same attributes, so two first calls of
// this process take turns; a first call of another process still shows up as a duplicate item.
std::mutex deviceIdentifierCreationMutex;

}  // namespace

MacOSCorvaneDeviceIdentifierStore::MacOSCorvaneDeviceIdentifierStore(
    std::shared_ptr<platform::GenericPasswordKeychain> keychain, std::string account)
    : keychain_(std::move(keychain)),
      item_{std::string(kCorvaneDeviceIdentifierKeychainService), std::move(account), std::string()} {}

std::expected<std::string, CorvaneDeviceIdentifierFailure> MacOSCorvaneDeviceIdentifierStore::readStored(
    platform::KeychainStatus& status) {
  const platform::KeychainRead read = keychain_->copyData(item_);
  status = read.status;
  if (read.status != platform::kKeychainSuccess) {
    return std::unexpected(
        CorvaneDeviceIdentifierFailure::keychainReadFailed(read.status, platform::obstacleBehind(*keychain_, item_, read.status)));
  }
  std::string text(read.data.begin(), read.data.end());
  // A UUID text is ASCII, so parsing also proves the bytes are UTF-8.
  if (!foundation::Uuid::parse(text)) return std::unexpected(CorvaneDeviceIdentifierFailure::keychainValueInvalid());
  return text;
}

std::expected<std::string, CorvaneDeviceIdentifierFailure> MacOSCorvaneDeviceIdentifierStore::deviceIdentifier() {
  const std::lock_guard creation(deviceIdentifierCreationMutex);
  platform::KeychainStatus readStatus = platform::kKeychainSuccess;
  auto stored = readStored(readStatus);
  if (readStatus != platform::kKeychainItemNotFound) return stored;

  const std::string created = foundation::Uuid::random().lowercaseText();
  const platform::KeychainStatus added = keychain_->add(
      item_, std::string(kCorvaneDeviceIdentifierKeychainLabel), std::vector<std::uint8_t>(created.begin(), created.end()));
  if (added == platform::kKeychainSuccess) return created;
  // Another first call stored its identifier between our read and our add: that one is the identifier.
  if (added == platform::kKeychainDuplicateItem) return readStored(readStatus);
  return std::unexpected(
      CorvaneDeviceIdentifierFailure::keychainWriteFailed(added, platform::obstacleBehind(*keychain_, item_, added)));
}

}  // namespace wayfern
