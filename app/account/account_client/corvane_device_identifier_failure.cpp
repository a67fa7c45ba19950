#include "app/account/account_client/corvane_device_identifier_failure.hpp"

#include <cstdlib>

namespace wayfern {

std::string_view CorvaneDeviceIdentifierFailure::code() const {
  switch (kind_) {
    case Case::keychainReadFailed: return "keychainReadFailed";
    case Case::keychainWriteFailed: return "keychainWriteFailed";
    case Case::keychainValueInvalid: return "keychainValueInvalid";
  }
  std::abort();
}

}  // namespace wayfern
