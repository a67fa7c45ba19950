#pragma once
// Why the installation's device identifier could not be read from, or written to, the keychain. The
// case name is the stable code; what kept the keychain's store from being used, when the keychain could
// tell, only feeds the person's text.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "foundation/text/case_name.hpp"
#include "platform/keychain/keychain_obstacle.hpp"

namespace wayfern {

class CorvaneDeviceIdentifierFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case, keychainReadFailed, keychainWriteFailed, keychainValueInvalid);

  static CorvaneDeviceIdentifierFailure keychainReadFailed(
      std::int32_t status, std::optional<platform::KeychainObstacle> obstacle = std::nullopt) {
    return {Case::keychainReadFailed, status, std::move(obstacle)};
  }
  static CorvaneDeviceIdentifierFailure keychainWriteFailed(
      std::int32_t status, std::optional<platform::KeychainObstacle> obstacle = std::nullopt) {
    return {Case::keychainWriteFailed, status, std::move(obstacle)};
  }
  // The stored value is not a valid device identifier.
  static CorvaneDeviceIdentifierFailure keychainValueInvalid() { return {Case::keychainValueInvalid, 0, std::nullopt}; }

  Case kind() const { return kind_; }
  // The keychain's error status; 0 for keychainValueInvalid.
  std::int32_t status() const { return status_; }
  const std::optional<platform::KeychainObstacle>& obstacle() const { return obstacle_; }

  // The case name, e.g. "keychainReadFailed".
  std::string_view code() const;

  friend bool operator==(const CorvaneDeviceIdentifierFailure&, const CorvaneDeviceIdentifierFailure&) = default;

 private:
  CorvaneDeviceIdentifierFailure(Case kind, std::int32_t status, std::optional<platform::KeychainObstacle> obstacle)
      : kind_(kind), status_(status), obstacle_(std::move(obstacle)) {}
  Case kind_;
  std::int32_t status_;
  std::optional<platform::KeychainObstacle> obstacle_;
};

}  // namespace wayfern
