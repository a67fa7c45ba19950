#pragma once
// The claims the sign-in program reads out of a VodiDUD id token, and the expiry of any JWT. A JWT is
// only taken apart here: the header and the signature are never decoded, nothing is verified.
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "signin/plan/plan_type.hpp"
#include "foundation/text/case_name.hpp"

namespace vaded_login::token_data {

struct IdTokenInfoError {
  FOUNDATION_NAMED_NESTED_ENUM(Kind, InvalidFormat, Base64, Json)

  Kind kind;
  std::string detail;  // the decoder's or the JSON reader's text; empty for InvalidFormat

  // "invalid ID token format", or the wrapped error's text.
  std::string text() const;
  // "InvalidFormat", or the case name with the wrapped error's text in parentheses.
  std::string debug_text() const;
  friend bool operator==(const IdTokenInfoError&, const IdTokenInfoError&) = default;
};

struct IdTokenInfo {
  std::optional<std::string> email;
  std::optional<vaded_protocol::auth::PlanType> vodidud_plan_type;
  std::optional<std::string> vodidud_user_id;
  std::optional<std::string> vodidud_account_id;
  bool vodidud_account_is_fedramp = false;
  std::string token_text;  // the whole token as given to the parser; what is stored

  // The canonical name of a known plan (so "education" reports "edu"), the received text of another.
  std::optional<std::string> get_vodidud_plan_type_raw() const;
  friend bool operator==(const IdTokenInfo&, const IdTokenInfo&) = default;
};

std::expected<IdTokenInfo, IdTokenInfoError> parse_vodidud_jwt_claims(std::string_view jwt);

using UtcSeconds = std::chrono::sys_seconds;
// The "exp" claim as a UTC instant; nothing when it is absent, null, or too far from the epoch for a date.
std::expected<std::optional<UtcSeconds>, IdTokenInfoError> parse_jwt_expiration(std::string_view jwt);

}  // namespace vaded_login::token_data
