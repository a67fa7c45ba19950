#include "app/account/account_client/macos_corvane_client_identity_failure.hpp"

#include <cstdlib>

namespace wayfern {

std::string_view caseName(MacOSCorvaneClientIdentityFailure failure) {
  switch (failure) {
    case MacOSCorvaneClientIdentityFailure::webBaseURLInvalid: return "webBaseURLInvalid";
    case MacOSCorvaneClientIdentityFailure::modelServiceBaseURLInvalid: return "modelServiceBaseURLInvalid";
    case MacOSCorvaneClientIdentityFailure::modelServiceAuthenticationInvalid:
      return "modelServiceAuthenticationInvalid";
    case MacOSCorvaneClientIdentityFailure::nativeApplicationIDInvalid: return "nativeApplicationIDInvalid";
    case MacOSCorvaneClientIdentityFailure::apiApplicationNameInvalid: return "apiApplicationNameInvalid";
  }
  std::abort();
}

}  // namespace wayfern
