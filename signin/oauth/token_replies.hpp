#pragma once
// The token endpoint's success replies: the tokens of a code exchange and the API key of a token exchange.
#include <expected>
#include <string>
#include <string_view>

namespace vaded_login::oauth {

struct ExchangedTokens {
  std::string id_token;
  std::string access_token;
  std::string refresh_token;

  friend bool operator==(const ExchangedTokens&, const ExchangedTokens&) = default;
};

struct ExchangeResp {
  std::string access_token;

  friend bool operator==(const ExchangeResp&, const ExchangeResp&) = default;
};

// One JSON object with the required string members; others are ignored. Failures read
// "missing field `name`", "duplicate field `name`", "invalid type: ... for `name`" or the parser's text.
std::expected<ExchangedTokens, std::string> read_exchanged_tokens(std::string_view body);
std::expected<ExchangeResp, std::string> read_exchange_resp(std::string_view body);

}  // namespace vaded_login::oauth
