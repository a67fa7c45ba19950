#include "app/shared_values/account/corvane_device_identifier_failure.hpp"

namespace wayfern {

std::string_view CorvaneDeviceIdentifierFailure::code() const {
  return foundation::caseName(kind_);
}

}  // namespace wayfern
