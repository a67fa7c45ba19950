#pragma once
// How a refresh fails: permanently (only signing in again helps) or transiently (a later try may work),
// with the fixed texts shown to people; and the token endpoint every refresh uses.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "signin/http/io_error.hpp"

namespace vaded_login::auth::manager {

enum class RefreshFailureReason : std::uint8_t { Expired = 0, Reused = 1, Revoked = 2, Other = 3 };

inline constexpr std::string_view kRefreshTokenExpiredMessage =
    "Your access token could not be refreshed because your refresh token has expired. Please log out and sign in again.";
inline constexpr std::string_view kRefreshTokenReusedMessage =
    "Your access token could not be refreshed because your refresh token was already used. Please log out and sign in "
    "again.";
inline constexpr std::string_view kRefreshTokenInvalidatedMessage =
    "Your access token could not be refreshed because your refresh token was revoked. Please log out and sign in again.";
inline constexpr std::string_view kRefreshTokenUnknownMessage =
    "Your access token could not be refreshed. Please log out and sign in again.";
inline constexpr std::string_view kRefreshTokenAccountChangedMessage =
    "Your access token could not be refreshed because you have since logged out or signed in to another account. "
    "Please sign in again.";

struct RefreshTokenFailure {
  RefreshFailureReason reason = RefreshFailureReason::Other;
  std::string message;
  friend bool operator==(const RefreshTokenFailure&, const RefreshTokenFailure&) = default;
};

class RefreshTokenError {
 public:
  static RefreshTokenError permanent(RefreshTokenFailure failure) { return RefreshTokenError(std::move(failure)); }
  static RefreshTokenError transient(IoError error) { return RefreshTokenError(std::move(error)); }

  const RefreshTokenFailure* permanent_failure() const { return std::get_if<RefreshTokenFailure>(&value_); }
  const IoError* transient_error() const { return std::get_if<IoError>(&value_); }
  // The failure's message, or the transient error's text; nothing added.
  const std::string& text() const;
  friend bool operator==(const RefreshTokenError&, const RefreshTokenError&) = default;

 private:
  explicit RefreshTokenError(RefreshTokenFailure failure) : value_(std::move(failure)) {}
  explicit RefreshTokenError(IoError error) : value_(std::move(error)) {}
  std::variant<RefreshTokenFailure, IoError> value_;
};

// VADED_REFRESH_TOKEN_URL_OVERRIDE whenever it is set (even empty), else the issuer's "/oauth/token".
std::string refresh_token_endpoint();

}  // namespace vaded_login::auth::manager
