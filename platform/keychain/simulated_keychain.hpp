#pragma once
// SimulatedKeychain: the keychain held in memory, for tests of code that stores secrets but is not
// about the keychain itself. Items behave as in the real one (a duplicate add is refused, an update
// keeps the label); `failWith` makes every later call answer a status instead, as a locked or
// missing keychain would. Thread-safe.
#include <map>
#include <mutex>
#include <optional>
#include <tuple>

#include "platform/keychain/generic_password_keychain.hpp"

namespace platform {

class SimulatedKeychain final : public GenericPasswordKeychain {
 public:
  KeychainRead copyData(const GenericPasswordItem& item) override;
  KeychainStatus updateData(const GenericPasswordItem& item, const std::vector<std::uint8_t>& data) override;
  KeychainStatus add(const GenericPasswordItem& item, const std::string& label,
                     const std::vector<std::uint8_t>& data) override;
  KeychainStatus remove(const GenericPasswordItem& item) override;

  // Every later call answers `status`; nullopt goes back to normal.
  void failWith(std::optional<KeychainStatus> status);

 private:
  using Key = std::tuple<std::string, std::string, std::string>;
  struct Stored {
    std::string label;
    std::vector<std::uint8_t> data;
  };
  static Key keyOf(const GenericPasswordItem& item) { return {item.service, item.account, item.accessGroup}; }

  std::mutex mutex_;
  std::map<Key, Stored> items_;
  std::optional<KeychainStatus> failure_;
};

}  // namespace platform
