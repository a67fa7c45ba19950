#pragma once
// The account service's user record with its optional token record, and the body of a token refresh.
#include <cstdint>
#include <optional>
#include <string>

#include "app/account/account_client/corvane_credential.hpp"
#include "app/shared_values/account/corvane_user_profile.hpp"
#include "foundation/json/json_coding.hpp"

namespace wayfern {

// All four members are required once "token" is present.
struct CorvaneTokenDTO {
  std::string token;
  std::int64_t expiresAtUnixSeconds = 0;
  std::string refreshToken;
  std::int64_t refreshExpiresAtUnixSeconds = 0;
};
foundation::Decoded<CorvaneTokenDTO> fromJSON(const foundation::Json& json, foundation::JsonTag<CorvaneTokenDTO>);

// Every member is optional; a numeric "id" is a type mismatch, not a text.
struct CorvaneUserDTO {
  std::optional<std::string> id;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> avatar;
  std::optional<std::string> registerType;
  std::optional<std::string> nickname;
  std::optional<CorvaneTokenDTO> token;

  // Missing texts become empty texts; "avatar" becomes `avatarURL`.
  CorvaneUserProfile profile() const;
  // The credential of the token record (every field present), or nothing without one. Not validated.
  std::optional<CorvaneCredential> credential() const;
};
foundation::Decoded<CorvaneUserDTO> fromJSON(const foundation::Json& json, foundation::JsonTag<CorvaneUserDTO>);

// {"refresh_token": ...}
struct CorvaneRefreshRequestDTO {
  std::string refreshToken;
};
foundation::Json toJSON(const CorvaneRefreshRequestDTO& request);

}  // namespace wayfern
