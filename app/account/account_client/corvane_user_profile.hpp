#pragma once
// The signed-in user's profile as the account service reports it. Values are kept as received.
#include <string>

namespace wayfern {

struct CorvaneUserProfile {
  std::string id;  // the service's user identifier
  std::string email;
  std::string phone;
  std::string avatarURL;
  std::string registerType;  // passed through uninterpreted
  std::string nickname;
  friend bool operator==(const CorvaneUserProfile&, const CorvaneUserProfile&) = default;
};

}  // namespace wayfern
