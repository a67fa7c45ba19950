#include "platform/keychain/simulated_keychain.hpp"

namespace platform {

KeychainRead SimulatedKeychain::copyData(const GenericPasswordItem& item) {
  const std::lock_guard lock(mutex_);
  if (failure_) return {*failure_, {}};
  const auto found = items_.find(keyOf(item));
  if (found == items_.end()) return {kKeychainItemNotFound, {}};
  return {kKeychainSuccess, found->second.data};
}

KeychainStatus SimulatedKeychain::updateData(const GenericPasswordItem& item, const std::vector<std::uint8_t>& data) {
  const std::lock_guard lock(mutex_);
  if (failure_) return *failure_;
  const auto found = items_.find(keyOf(item));
  if (found == items_.end()) return kKeychainItemNotFound;
  found->second.data = data;
  return kKeychainSuccess;
}

KeychainStatus SimulatedKeychain::add(const GenericPasswordItem& item, const std::string& label,
                                      const std::vector<std::uint8_t>& data) {
  const std::lock_guard lock(mutex_);
  if (failure_) return *failure_;
  if (!items_.emplace(keyOf(item), Stored{label, data}).second) return kKeychainDuplicateItem;
  return kKeychainSuccess;
}

KeychainStatus SimulatedKeychain::remove(const GenericPasswordItem& item) {
  const std::lock_guard lock(mutex_);
  if (failure_) return *failure_;
  return items_.erase(keyOf(item)) != 0 ? kKeychainSuccess : kKeychainItemNotFound;
}

void SimulatedKeychain::failWith(std::optional<KeychainStatus> status) {
  const std::lock_guard lock(mutex_);
  failure_ = status;
}

}  // namespace platform
