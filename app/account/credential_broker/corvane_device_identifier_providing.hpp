#pragma once
// The installation's device identifier, created and stored on first use and never changed after.
#include <expected>
#include <string>

#include "app/shared_values/account/corvane_device_identifier_failure.hpp"

namespace wayfern {

class CorvaneDeviceIdentifierProviding {
 public:
  virtual ~CorvaneDeviceIdentifierProviding() = default;

  // Blocking: one or two keychain calls.
  virtual std::expected<std::string, CorvaneDeviceIdentifierFailure> deviceIdentifier() = 0;
};

}  // namespace wayfern
