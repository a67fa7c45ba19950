#pragma once
// The failure of one token request: no response, an unreadable success, or a rejection.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "signin/oauth/token_error_detail.hpp"
#include "signin/oauth/token_http_transport.hpp"

namespace vaded_login::oauth {

struct TokenRejection {
  TokenErrorDetail detail;
  std::optional<std::string> request_id;        // redacted, at most 128 characters
  std::uint16_t status = 0;
  // Why the body could not be read (URL reduced); the detail then comes from an empty body. Never shown.
  std::optional<TokenHttpError> body_read_error;

  static TokenRejection from_response(const TokenHttpResponse& response, const std::vector<std::string>& secrets);

  // "token endpoint returned status 400 Bad Request: <detail>" and " (request id: <id>)" when known.
  std::string to_string() const;
  std::string debug_string() const;
};


class OAuthError {
 public:
  struct Transport {
    TokenHttpError error;  // URL already reduced
  };
  struct InvalidResponse {};
  struct Rejected {
    std::shared_ptr<const TokenRejection> rejection;
  };

  OAuthError(Transport transport) : value_(std::move(transport)) {}
  OAuthError(InvalidResponse invalid) : value_(invalid) {}
  OAuthError(Rejected rejected) : value_(std::move(rejected)) {}

  const Transport* transport() const { return std::get_if<Transport>(&value_); }
  bool is_invalid_response() const { return std::holds_alternative<InvalidResponse>(value_); }
  const TokenRejection* rejection() const {
    const auto* rejected = std::get_if<Rejected>(&value_);
    return rejected ? rejected->rejection.get() : nullptr;
  }

  std::string to_string() const;
  std::string debug_string() const;

 private:
  std::variant<Transport, InvalidResponse, Rejected> value_;
};

}  // namespace vaded_login::oauth
