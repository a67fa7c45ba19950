#pragma once
// The result of reading the user: the profile and, when the service's user record carried a token,
// the credential it issued.
#include <optional>

#include "app/account/account_client/corvane_credential.hpp"
#include "app/shared_values/account/corvane_user_profile.hpp"

namespace wayfern {

struct CorvaneUserResponse {
  CorvaneUserProfile user;
  std::optional<CorvaneCredential> credential;
  friend bool operator==(const CorvaneUserResponse&, const CorvaneUserResponse&) = default;
};

}  // namespace wayfern
