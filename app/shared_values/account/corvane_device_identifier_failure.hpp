#pragma once
// Why the installation's device identifier could not be read from, or written to, the keychain. The
// case name is the stable code.
#include <cstdint>
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace wayfern {

class CorvaneDeviceIdentifierFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case, keychainReadFailed, keychainWriteFailed, keychainValueInvalid);

  static CorvaneDeviceIdentifierFailure keychainReadFailed(std::int32_t status) {
    return {Case::keychainReadFailed, status};
  }
  static CorvaneDeviceIdentifierFailure keychainWriteFailed(std::int32_t status) {
    return {Case::keychainWriteFailed, status};
  }
  // The stored value is not a valid device identifier.
  static CorvaneDeviceIdentifierFailure keychainValueInvalid() { return {Case::keychainValueInvalid, 0}; }

  Case kind() const { return kind_; }
  // The keychain's error status; 0 for keychainValueInvalid.
  std::int32_t status() const { return status_; }

  // The case name, e.g. "keychainReadFailed".
  std::string_view code() const;

  friend bool operator==(const CorvaneDeviceIdentifierFailure&, const CorvaneDeviceIdentifierFailure&) = default;

 private:
  CorvaneDeviceIdentifierFailure(Case kind, std::int32_t status) : kind_(kind), status_(status) {}
  Case kind_;
  std::int32_t status_;
};

}  // namespace wayfern
