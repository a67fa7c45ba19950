#pragma once
// The stored VodiDUD credential as the relay forwards it: both texts non-empty.
#include <string>

namespace wayfern {

struct VodiDUDCredential {
  std::string accessToken;
  std::string accountID;
  friend bool operator==(const VodiDUDCredential&, const VodiDUDCredential&) = default;
};

}  // namespace wayfern
