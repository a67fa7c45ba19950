#pragma once
// What a rejected token request's error body says, with the request's secrets blotted out of every
// field that is ever shown.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vaded_login::oauth {

struct TokenErrorDetail {
  std::string message;                 // shown to people; never empty
  std::optional<std::string> code;     // as received: for decisions, never shown or logged
  std::optional<std::string> error_code;
  std::optional<std::string> error_message;

  static TokenErrorDetail parse(std::string_view body, const std::vector<std::string>& secrets);

  const std::string& to_string() const { return message; }
  // Shows the redacted code and message only.
  std::string debug_string() const;
  friend bool operator==(const TokenErrorDetail&, const TokenErrorDetail&) = default;
};

}  // namespace vaded_login::oauth
