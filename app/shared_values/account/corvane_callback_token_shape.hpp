#pragma once
// What a sign-in callback token looks like, without the token itself, so diagnostics can tell a
// mangled token (a "+" turned into a blank, an escape left undecoded) from a wrong one; and the
// acceptability rule both callback channels (deep link and loopback POST) apply to a token.
#include <cstddef>
#include <optional>
#include <string_view>

namespace wayfern {

struct CorvaneCallbackTokenShape {
  // The token began with "Bearer " (case-sensitive, one blank); the other flags look past it.
  bool bearerPrefix = false;
  // For a deep-link token: whether the still percent-encoded query item held a literal "+".
  // Absent for a token that arrived in a JSON body.
  std::optional<bool> rawQueryPlus;
  bool literalPlus = false;
  // Any white-space or line-break scalar, ends included.
  bool whitespaceInsideToken = false;
  // "%" followed by two hexadecimal digits of either case.
  bool percentEscape = false;

  static CorvaneCallbackTokenShape of(std::string_view token, std::optional<bool> rawQueryPlus);

  friend bool operator==(const CorvaneCallbackTokenShape&, const CorvaneCallbackTokenShape&) = default;
};

inline constexpr std::size_t kCallbackTokenMinimumBytes = 11;
inline constexpr std::size_t kCallbackTokenMaximumBytes = 16'384;

// True when the token is well-formed UTF-8 of 11 to 16,384 bytes, has no white space or line break
// at either end, and holds no control or format character.
bool isAcceptableCallbackToken(std::string_view token);

}  // namespace wayfern
