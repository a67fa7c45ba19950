#pragma once
// The token handed to consumers: the credential's access token exactly as stored, and the credential
// epoch at the moment it was handed out, which a consumer passes back when the service rejects it.
#include <string>

#include "app/shared_values/corvane_credential_epoch.hpp"

namespace wayfern {

struct CorvaneAccessToken {
  std::string rawValue;
  CorvaneCredentialEpoch epoch;
  friend bool operator==(const CorvaneAccessToken&, const CorvaneAccessToken&) = default;
};

}  // namespace wayfern
