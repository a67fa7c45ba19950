#include "app/account/account_client/corvane_callback_token_shape.hpp"

#include <algorithm>
#include <vector>

#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kBearerPrefix = "Bearer ";

// The Unicode White_Space property: blanks and separators of every kind plus the line breaks.
bool isWhitespaceOrNewline(char32_t scalar) {
  switch (scalar) {
    case U'\t': case U'\n': case U'\v': case U'\f': case U'\r': case U' ':
    case U'\u0085': case U'\u00A0': case U'\u1680': case U'\u2028': case U'\u2029':
    case U'\u202F': case U'\u205F': case U'\u3000':
      return true;
    default:
      return scalar >= U'\u2000' && scalar <= U'\u200A';
  }
}

bool isHexDigit(char byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'f') || (byte >= 'A' && byte <= 'F');
}

bool containsPercentEscape(std::string_view text) {
  for (std::size_t index = 0; index + 2 < text.size(); ++index) {
    if (text[index] == '%' && isHexDigit(text[index + 1]) && isHexDigit(text[index + 2])) return true;
  }
  return false;
}

}  // namespace

CorvaneCallbackTokenShape CorvaneCallbackTokenShape::of(std::string_view token, std::optional<bool> rawQueryPlus) {
  CorvaneCallbackTokenShape shape;
  shape.bearerPrefix = token.starts_with(kBearerPrefix);
  const std::string_view examined = shape.bearerPrefix ? token.substr(kBearerPrefix.size()) : token;
  shape.rawQueryPlus = rawQueryPlus;
  shape.literalPlus = examined.find('+') != std::string_view::npos;
  const std::vector<char32_t> scalars = foundation::text::scalars(examined);
  shape.whitespaceInsideToken = std::ranges::any_of(scalars, isWhitespaceOrNewline);
  shape.percentEscape = containsPercentEscape(examined);
  return shape;
}

bool isAcceptableCallbackToken(std::string_view token) {
  if (!foundation::text::isValidUTF8(token)) return false;
  if (token.size() < kCallbackTokenMinimumBytes || token.size() > kCallbackTokenMaximumBytes) return false;
  const std::vector<char32_t> scalars = foundation::text::scalars(token);
  if (isWhitespaceOrNewline(scalars.front()) || isWhitespaceOrNewline(scalars.back())) return false;
  return std::ranges::none_of(scalars, foundation::text::isControlOrFormat);
}

}  // namespace wayfern
