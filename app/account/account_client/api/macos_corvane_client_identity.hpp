#pragma once
// The one identity under which the account client talks to the maker's services: the environment,
// the web and model-service origins (settings of the build), how model-service requests authenticate,
// and the names sent to the sign-in page and the account API.
#include <expected>
#include <string>

#include "app/shared_values/corvane_service_environment.hpp"
#include "app/shared_values/account/macos_corvane_client_identity_failure.hpp"
#include "app/account/model_service/corvane_model_service_authentication.hpp"

namespace wayfern {

struct MacOSCorvaneClientIdentity {
  CorvaneServiceEnvironment environment;
  std::string webBaseURL;           // "https://host": no port, empty path
  std::string modelServiceBaseURL;  // "https://host": no port, empty path
  CorvaneModelServiceAuthentication modelServiceAuthentication;
  std::string nativeApplicationID;  // the "app" item of the sign-in page's query
  std::string apiApplicationName;   // "X-App-Name" and "app_name" of the account API

  // Made once, on first use; never changes.
  static const MacOSCorvaneClientIdentity& production();

  // The first field, in field order, that breaks its rule. Only the production environment is
  // validated; asking it of another is a programming error and stops the application.
  std::expected<void, MacOSCorvaneClientIdentityFailure> validate() const;

  friend bool operator==(const MacOSCorvaneClientIdentity&, const MacOSCorvaneClientIdentity&) = default;
};

}  // namespace wayfern
