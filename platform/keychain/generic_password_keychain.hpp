#pragma once
// The keychain as the programs use it: generic-password items addressed by service, account and access
// group, read, updated, added and deleted without ever prompting the user. A locked store is a status of
// its own (kKeychainInteractionNotAllowed), never "not found".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/keychain/keychain_obstacle.hpp"
#include "platform/keychain/keychain_status.hpp"

namespace platform {

struct GenericPasswordItem {
  std::string service;
  std::string account;
  std::string accessGroup;

  friend bool operator==(const GenericPasswordItem&, const GenericPasswordItem&) = default;
};

struct KeychainRead {
  KeychainStatus status = kKeychainSuccess;
  std::vector<std::uint8_t> data;  // the item's value when status is success
};

class GenericPasswordKeychain {
 public:
  virtual ~GenericPasswordKeychain() = default;

  virtual KeychainRead copyData(const GenericPasswordItem& item) = 0;
  // Replaces the value of an existing item, keeping its label; kKeychainItemNotFound when there is none.
  virtual KeychainStatus updateData(const GenericPasswordItem& item, const std::vector<std::uint8_t>& data) = 0;
  // Creates the item; kKeychainDuplicateItem when it exists already.
  virtual KeychainStatus add(const GenericPasswordItem& item, const std::string& label,
                             const std::vector<std::uint8_t>& data) = 0;
  virtual KeychainStatus remove(const GenericPasswordItem& item) = 0;
  // What keeps the item's store from being used now, looked up afresh without unlocking or prompting;
  // nullopt when nothing does or the keychain cannot tell.
  virtual std::optional<KeychainObstacle> obstacle(const GenericPasswordItem& item) {
    static_cast<void>(item);
    return std::nullopt;
  }
};

// The obstacle behind a failed call's status, when the status says the store could not be used (locked
// or not available) and the keychain can tell; nullopt for any other status.
std::optional<KeychainObstacle> obstacleBehind(GenericPasswordKeychain& keychain, const GenericPasswordItem& item,
                                               KeychainStatus status);

// Stores the value: an existing item changes only its value; a missing one is added with the label. Not
// retried: an item added by someone else between the two steps gives kKeychainDuplicateItem.
KeychainStatus storeData(GenericPasswordKeychain& keychain, const GenericPasswordItem& item,
                         const std::string& label, const std::vector<std::uint8_t>& data);

}  // namespace platform
