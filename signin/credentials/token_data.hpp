#pragma once
// The VodiDUD token set the sign-in program keeps. Its JSON form lives with the stored record.
#include <optional>
#include <string>

#include "signin/credentials/id_token_info.hpp"

namespace vaded_login::token_data {

struct TokenData {
  IdTokenInfo id_token;  // keeps the token text, which is what is stored
  std::string access_token;
  std::string refresh_token;
  std::optional<std::string> account_id;

  friend bool operator==(const TokenData&, const TokenData&) = default;
};

}  // namespace vaded_login::token_data
