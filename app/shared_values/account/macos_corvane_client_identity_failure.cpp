#include "app/shared_values/account/macos_corvane_client_identity_failure.hpp"

namespace wayfern {

std::string_view caseName(MacOSCorvaneClientIdentityFailure failure) {
  return foundation::caseName(failure);
}

}  // namespace wayfern
